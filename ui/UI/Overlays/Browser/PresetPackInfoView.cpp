/*
 * Shows one folder of presets as a picture, a few lines of text and a link button. fillPackInfo
 * copies the folder's texts, picture and web address into the child components and into webURL,
 * and hides what the folder does not have. A click on the link goes through openWebPage to
 * linkOpener, the owner's callback. Layout depends on the panel's size alone, so a change of
 * folder needs no new call to resized.
 */
#include "UI/Overlays/Browser/PresetPackInfoView.h"

#include "LookAndFeel/Varnik.h"
#include "Preset/PresetDirectory.h"
#include "UI/Controls/Icons/IconPath.h"

namespace
{
// Drawn once at 40 by 40 on a transparent image; the button rescales it to the size that resized
// gives it.
juce::Image drawLinkPicture()
{
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    juce::Graphics g(image);
    g.setColour(Varnik::background.withAlpha(0.9f));
    g.fillRoundedRectangle(0.0f, 0.0f, 40.0f, 40.0f, 8.0f);
    g.setColour(Varnik::blue);
    g.strokePath(WebUrlPath().path(0.0f, 0.0f, 40.0f, 40.0f),
                 juce::PathStrokeType(20.0f / 7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    return image;
}
} // namespace

PresetPackInfoView::PresetPackInfoView()
    : packImage(std::make_unique<juce::ImageComponent>()),
      nameLabel(std::make_unique<juce::Label>()),
      countLabel(std::make_unique<juce::Label>()),
      descriptionLabel(std::make_unique<juce::Label>()),
      webLinkButton(std::make_unique<juce::ImageButton>())
{
    nameLabel->setJustificationType(juce::Justification::centred);
    // A long name is squeezed to as little as a tenth of its normal width before it is cut off.
    nameLabel->setMinimumHorizontalScale(0.1f);
    countLabel->setJustificationType(juce::Justification::centred);
    countLabel->setColour(juce::Label::textColourId, Varnik::blue);
    descriptionLabel->setJustificationType(juce::Justification::horizontallyJustified);

    const auto picture = drawLinkPicture();
    // One picture serves the three button states, told apart by opacity: 1.0 at rest, 0.7 under
    // the mouse and 0.4 while pressed.
    webLinkButton->setImages(true, true, true, picture, 1.0f, juce::Colours::transparentBlack, picture, 0.7f,
                             juce::Colours::transparentBlack, picture, 0.4f, juce::Colours::transparentBlack, 0.0f);
    webLinkButton->setLookAndFeel(&lookAndFeel);
    webLinkButton->onClick = [this] { openWebPage(); };

    addAndMakeVisible(*packImage);
    addAndMakeVisible(*nameLabel);
    addAndMakeVisible(*countLabel);
    addAndMakeVisible(*descriptionLabel);
    addAndMakeVisible(*webLinkButton);
}

PresetPackInfoView::~PresetPackInfoView()
{
    // Members are destroyed in reverse order, so lookAndFeel goes before the button that uses it;
    // the button has to let go of it first.
    webLinkButton->setLookAndFeel(nullptr);
}

void PresetPackInfoView::fillPackInfo(PresetDirectory* folder)
{
    if (folder == nullptr)
    {
        packInfo = nullptr;
        packImage->setVisible(false);
        nameLabel->setText({}, juce::dontSendNotification);
        countLabel->setText({}, juce::dontSendNotification);
        descriptionLabel->setText({}, juce::dontSendNotification);
        webLinkButton->setVisible(false);
        return;
    }

    // Points into the folder and is not a copy, so the folder must outlive its display; a call
    // with null drops the pointer.
    packInfo = &folder->packInfo;
    const int n = folder->presetCount();

    if (folder->image.isValid())
    {
        packImage->setImage(folder->image);
        packImage->setVisible(true);
    }
    else
    {
        packImage->setVisible(false);
    }
    nameLabel->setText(packInfo->name, juce::dontSendNotification);
    countLabel->setText(n != 0 ? juce::String(n) + " presets" : juce::String(), juce::dontSendNotification);
    descriptionLabel->setText(packInfo->description, juce::dontSendNotification);

    // Without a page webURL keeps its earlier address, and hiding the button keeps clicks away
    // from it.
    const bool hasWebPage = !packInfo->webURL.isEmpty();
    if (hasWebPage)
        webURL = packInfo->webURL;
    webLinkButton->setVisible(hasWebPage);
}

void PresetPackInfoView::openWebPage()
{
    if (linkOpener != nullptr && !webURL.isEmpty())
        linkOpener(webURL);
}

void PresetPackInfoView::paint(juce::Graphics& g)
{
    g.setColour(Varnik::background);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 0.015f * static_cast<float>(getHeight()));
}

void PresetPackInfoView::resized()
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    // The line unit is a tenth of the height. For a 400 by 600 panel u is 60, the margin m is 20
    // and the picture square s is 122.4.
    const float u = 0.1f * H;
    nameLabel->setFont(Varnik::getFontLight().withHeight(0.9f * u));
    countLabel->setFont(Varnik::getFontLight().withHeight(0.6f * u));
    descriptionLabel->setFont(Varnik::getFontLight().withHeight(0.6f * u));

    const float mx = 0.05f * W;
    const float m = static_cast<float>(static_cast<int>(mx));
    const float Wi = W - 2.0f * mx;
    const float Wt = static_cast<float>(static_cast<int>(Wi));
    const float s = 0.34f * Wt, p = 0.04f * s;
    auto place = [](juce::Component& c, float x, float y, float w, float h) {
        c.setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    };
    place(*packImage, m + p, m + p, s - 2.0f * p, s - 2.0f * p);
    // The link sits over the picture's lower right corner. At 400 by 600 corner is 115.4 and the
    // button is 21 wide, so it ends at 136, level with the picture.
    const float corner = m + s - 0.22f * s;
    place(*webLinkButton, corner, corner, 0.22f * s - 1.2f * p, 0.22f * s - 1.2f * p);
    place(*nameLabel, m + s, m, Wt - s, s);
    place(*countLabel, m + s, m + s - u, Wt - s, u);
    const float Hb = static_cast<float>(static_cast<int>(H - mx - 1.0f));
    place(*descriptionLabel, m, m + s, Wi, Hb - s - 0.1f * Hb - 0.06f * Hb);
}
