/*
 * Collects what a concrete design's getters return and makes the header from it. This happens in
 * build and not in the constructor, because virtual calls made there would not reach the derived
 * design.
 */
#include "Editors/PluginDesign.h"

#include "LookAndFeel/Varnik.h"
#include "UI/PluginHeader.h"

PluginDesign::PluginDesign() = default;

PluginDesign::~PluginDesign()
{
    header.reset();
    uiSettings.clear();
    // Drops the pointers only; no page is deleted here.
    pages.clear();
}

void PluginDesign::build(std::string identifier)
{
    pages = getUiStack();
    uiSettings = getUiSettings();

    HeaderSettings settings;
    settings.logo = getAppLogo();
    settings.smallLogo = getSmallLogo();
    settings.transparentLogo = getTransparentLogo();
    settings.categories = getCategories();
    settings.showPresetPackInfo = showPresetPackInfo();
    settings.identifier = std::move(identifier);
    headerSettings = std::move(settings);

    // Reads the member, since the local settings and identifier have been moved from by now.
    header = std::make_unique<PluginHeader>(headerSettings.logo, headerSettings.smallLogo,
                                            headerSettings.transparentLogo, headerSettings.categories,
                                            headerSettings.showPresetPackInfo, headerSettings.identifier);
}

juce::Colour PluginDesign::getCustomColorForModulationDestination(std::string name)
{
    return name == "None" ? Varnik::background : Varnik::white;
}
