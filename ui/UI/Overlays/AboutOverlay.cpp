/*
 * Builds and lays out the panel with logo, product name, version and web link. The logo and both
 * labels are children of content and use its coordinates, while the link sits directly on the
 * overlay. Sizes come from two sources: the boxes of the texts follow the panel, but the logo side
 * and the label fonts follow the height of the whole overlay.
 */
#include "UI/Overlays/AboutOverlay.h"

#include "LookAndFeel/PresetButtonLookAndFeel.h"
#include "LookAndFeel/Varnik.h"
#include "UI/LinkOpener.h"

AboutOverlay::AboutOverlay(juce::XmlElement* logo, juce::Image image)
{
    webLink.setButtonText(webLinkText);
    // The address stays empty: a click goes to the link helper instead of the framework's
    // launch through a shell.
    webLink.onClick = [] { LinkOpener::open(LinkOpener::makerSite); };

    // The SVG takes precedence; the image is used only when no XML is passed. Just one of the two
    // logo components becomes a child.
    if (logo != nullptr)
    {
        logoDrawable = juce::Drawable::createFromSVG(*logo);
        if (logoDrawable != nullptr)
            logoButton.setImages(logoDrawable.get());
        content.addAndMakeVisible(logoButton);
    }
    else
    {
        logoImage.setImage(image);
        content.addAndMakeVisible(logoImage);
    }

    addAndMakeVisible(content);
    content.addAndMakeVisible(nameLabel);
    content.addAndMakeVisible(versionLabel);
    addAndMakeVisible(webLink);

    nameLabel.setText(AppNameButtonLookAndFeel::productName, juce::dontSendNotification);
    nameLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    nameLabel.setJustificationType(juce::Justification::centred);

    versionLabel.setText(juce::String(versionCaption) + AppNameButtonLookAndFeel::version, juce::dontSendNotification);
    versionLabel.setColour(juce::Label::textColourId, Varnik::blue);
    versionLabel.setJustificationType(juce::Justification::centred);

    webLink.setColour(juce::HyperlinkButton::textColourId, Varnik::blue);
    webLink.setJustificationType(juce::Justification::centred);
}

AboutOverlay::~AboutOverlay() = default;

void AboutOverlay::paint(juce::Graphics& g)
{
    Overlay::paint(g);
}

void AboutOverlay::resized()
{
    // Runs before the panel is read, so any change the base layout makes to it is picked up below.
    Overlay::resized();
    const int x = panel.getX();
    const int y = panel.getY();
    const int w = panel.getWidth();
    const int h = panel.getHeight();
    // The common measure for logo and fonts: an overlay 500 high gives a logo side of 90, a
    // version font of 36 and a name font of 49.5.
    const float G = 0.18f * static_cast<float>(getHeight());

    const int linkHeight = h / 9;
    webLink.setBounds(x, static_cast<int>(static_cast<float>(h) - 0.8f * static_cast<float>(linkHeight)), w, linkHeight);
    content.setBounds(x, y, w, h / 2);

    const int side = static_cast<int>(G);
    // Centres the logo in content: a width of 400 and a side of 90 give 200 - 45 = 155.
    const int logoX = static_cast<int>(static_cast<float>(content.getWidth() / 2) - 0.5f * G);
    logoImage.setBounds(logoX, 0, side, side);
    logoButton.setBounds(logoX, 0, side, side);

    // Valid for either kind of logo, because both components get the same bounds even though only
    // one is shown.
    const int logoBottom = logoImage.getBottom();
    nameLabel.setBounds(0, logoBottom, w, h / 8);
    // Starts 8 pixels inside the name's box to bring the two lines closer together.
    versionLabel.setBounds(0, nameLabel.getBottom() - 8, w, h / 16);

    versionLabel.setFont(Varnik::getFontLight().withHeight(0.4f * G));
    // The true lets the button fit the font to its own height, so the text size follows
    // linkHeight.
    webLink.setFont(Varnik::getFontLight().withHeight(0.4f * G), true, juce::Justification::horizontallyCentred);
    nameLabel.setFont(Varnik::getFontBold().withHeight(0.55f * G));
}
