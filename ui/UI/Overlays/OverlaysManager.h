#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

class AboutOverlay;
class Overlay;
class PresetBrowser;
class PresetBrowserDelegate;

// Owns the two overlays the header switches, the About panel and the preset browser, and
// keeps at most one of them visible. It adds them to no parent: the editor does.
class OverlaysManager
{
public:
    enum EOverlay
    {
        About = 0,
        Browser = 1
    };

    OverlaysManager(PresetBrowserDelegate* browserDelegate, juce::XmlElement* logo, juce::Image transparentLogo,
                    bool showPresetPackInfo, std::vector<juce::String> categories);
    virtual ~OverlaysManager();

    OverlaysManager(const OverlaysManager&) = delete;
    OverlaysManager& operator=(const OverlaysManager&) = delete;

    // Shows the chosen overlay when it was hidden, hides it when it was shown, hides every
    // other one; true when the chosen one is visible afterwards.
    bool toggle(EOverlay which);
    void show(EOverlay which);
    void hideAll();
    Overlay* toOverlay(EOverlay which);

    std::vector<Overlay*> overlays;
    AboutOverlay* aboutOverlay = nullptr;
    PresetBrowser* presetBrowser = nullptr;
};
