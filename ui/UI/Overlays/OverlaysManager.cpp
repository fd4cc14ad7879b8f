/*
 * Creates both overlays, owns them through raw pointers and switches their visibility. toggle()
 * and show() turn the enum value into a pointer with toOverlay() and compare it with each list
 * entry, so one pass sets the chosen overlay and hides the rest.
 */
#include "UI/Overlays/OverlaysManager.h"

#include "UI/Overlays/AboutOverlay.h"
#include "UI/Overlays/Browser/PresetBrowser.h"

OverlaysManager::OverlaysManager(PresetBrowserDelegate* browserDelegate, juce::XmlElement* logo,
                                 juce::Image transparentLogo, bool showPresetPackInfo,
                                 std::vector<juce::String> categories)
{
    aboutOverlay = new AboutOverlay(logo, transparentLogo);
    presetBrowser = new PresetBrowser(std::move(categories), showPresetPackInfo);
    presetBrowser->setDelegate(browserDelegate);
    // The order has to match EOverlay, whose values index this list: About is 0, Browser is 1.
    overlays = {aboutOverlay, presetBrowser};
}

OverlaysManager::~OverlaysManager()
{
    overlays.clear();
    delete aboutOverlay;
    delete presetBrowser;
}

bool OverlaysManager::toggle(EOverlay which)
{
    auto* chosen = toOverlay(which);
    // A null chosen matches no entry, so everything is hidden and the result is false.
    for (auto* overlay : overlays)
        overlay->setVisible(overlay == chosen ? !overlay->isVisible() : false);
    return chosen != nullptr && chosen->isVisible();
}

void OverlaysManager::show(EOverlay which)
{
    auto* chosen = toOverlay(which);
    for (auto* overlay : overlays)
        overlay->setVisible(overlay == chosen);
}

void OverlaysManager::hideAll()
{
    for (auto* overlay : overlays)
        overlay->setVisible(false);
}

Overlay* OverlaysManager::toOverlay(EOverlay which)
{
    const auto index = static_cast<std::size_t>(which);
    return index < overlays.size() ? overlays[index] : nullptr;
}
