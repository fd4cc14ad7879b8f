#include "Editors/PluginDesign.h"

#include "LookAndFeel/Varnik.h"

PluginDesign::~PluginDesign()
{
    uiSettings.clear();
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
}

juce::Colour PluginDesign::getCustomColorForModulationDestination(std::string name)
{
    return name == "None" ? Varnik::background : Varnik::white;
}
