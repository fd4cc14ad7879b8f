#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include "Editors/ParameterUISettings.h"

class Page;
class PluginHeader;
class ParameterGroup;
class MutableGroup;

// What the editor is built from: the pages, how each parameter is shown, the grey-out and
// alternate-control rules, the logos and preset categories, the refresh rate and the default
// size with its scale limits. One concrete design per product; the editor owns it.
class PluginDesign
{
public:
    // What the header is made from; kept by build until the header exists.
    struct HeaderSettings
    {
        juce::XmlElement* logo = nullptr; // owned by the design
        juce::Image smallLogo;
        juce::Image transparentLogo;
        std::vector<juce::String> categories;
        bool showPresetPackInfo = false;
        std::string identifier;
    };

    virtual ~PluginDesign();

    PluginDesign();
    // Called once by the editor: fetches the pages, the display settings and the header's
    // inputs, and makes the header from them. Calling it again replaces all of them; the
    // earlier header is deleted.
    void build(std::string identifier);

    // The same objects on every call; the editor deletes them, not the design.
    virtual std::vector<ParameterGroup*> getParameterGroups() { return {}; }
    virtual std::vector<MutableGroup*> getMutableGroups() { return {}; }
    // Colour of a destination-list entry that names no parameter.
    virtual juce::Colour getCustomColorForModulationDestination(std::string name);
    virtual int getRefreshRate() { return 60; }
    // Pages in display order; they and their sections live as long as the design.
    virtual std::vector<Page*> getUiStack() = 0;
    virtual std::map<int, ParameterUISettings> getUiSettings() = 0;
    virtual juce::Image getSmallLogo() { return {}; }
    virtual juce::Image getTransparentLogo() { return {}; }
    // Owned by the design.
    virtual juce::XmlElement* getAppLogo() { return nullptr; }
    virtual std::vector<juce::String> getCategories() { return {}; }
    virtual bool showPresetPackInfo() { return false; }

    std::vector<Page*> pages; // not owned through this list
    std::map<int, ParameterUISettings> uiSettings;
    HeaderSettings headerSettings;
    // The editor's top bar, made by build from headerSettings; owned.
    std::unique_ptr<PluginHeader> header;
    int width = 0;
    int height = 0;
    float minScale = 1.0f;
    float maxScale = 1.0f;
};
