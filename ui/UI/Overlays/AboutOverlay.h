#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "UI/Overlays/Overlay.h"

// The About panel: the product logo, name and version, and a link to the maker's web site.
class AboutOverlay : public Overlay
{
public:
    // The logo element is drawn when given, else the picture.
    AboutOverlay(juce::XmlElement* logo, juce::Image image);
    ~AboutOverlay() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    static constexpr const char* versionCaption = "Version ";
    static constexpr const char* webLinkText = "varnik.example";

    juce::Component content;
    std::unique_ptr<juce::Drawable> logoDrawable;
    juce::DrawableButton logoButton{"", juce::DrawableButton::ImageStretched};
    juce::ImageComponent logoImage;
    juce::Label nameLabel;
    juce::Label versionLabel;
    juce::HyperlinkButton webLink;
};
