#pragma once

#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

class ParameterBase;
class UIContainer;

// Turns one parameter's display settings into its control. Keeps no state; the editor owns
// what it builds.
class ContainerBuilder
{
public:
    virtual ~ContainerBuilder() = default;

    // A new control of UI type `type` (UIControlType), or null for a type it cannot build.
    virtual UIContainer* build(ParameterBase* parameter, std::string title, int type, std::vector<ParameterBase*> linked,
                               std::vector<std::string> names, std::vector<juce::Colour> colours);
};
