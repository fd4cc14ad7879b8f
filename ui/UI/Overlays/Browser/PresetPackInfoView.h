#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/PresetButtonLookAndFeel.h"

class PresetDirectory;
struct PackInfo;

// The pack panel at the left of the browser: the selected preset's folder with its picture,
// name, number of presets, description and a link to its web page.
class PresetPackInfoView : public juce::Component
{
public:
    PresetPackInfoView();
    ~PresetPackInfoView() override;

    // Shows `folder`; null shows nothing but the background.
    void fillPackInfo(PresetDirectory* folder);
    void openWebPage();

    void paint(juce::Graphics& g) override;
    void resized() override;

    std::unique_ptr<juce::ImageComponent> packImage;
    std::unique_ptr<juce::Label> nameLabel;
    std::unique_ptr<juce::Label> countLabel;
    std::unique_ptr<juce::Label> descriptionLabel;
    std::unique_ptr<juce::ImageButton> webLinkButton;
    PresetButtonLookAndFeel lookAndFeel;
    juce::URL webURL;
    PackInfo* packInfo = nullptr;
    // Opens a web address for the user; set by the owner, who checks the address. Addresses
    // come from pack files, so without an opener nothing is opened.
    std::function<void(const juce::URL&)> linkOpener;
};
