#pragma once

#include <string>
#include <utility>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "Editors/UIControlType.h"

class UIContainer;

// How the editor shows one parameter: the control type and its title, the further parameters
// the same control edits, the choice texts, the connector lines to its neighbours and the
// colours for the builder. `colour` is written by the editor (the colour of the section that
// shows the control); `container` is a control the design made itself (not owned).
struct ParameterUISettings
{
    ParameterUISettings() = default;
    ParameterUISettings(std::string title, int type, std::vector<int> linkedParameters,
                        std::vector<std::string> names, std::vector<bool> linkLines,
                        std::vector<juce::Colour> colours)
        : title(std::move(title)), type(type), linkedParameters(std::move(linkedParameters)),
          names(std::move(names)), linkLines(std::move(linkLines)), colours(std::move(colours))
    {
    }

    std::string title;
    int type = UINone;
    std::vector<int> linkedParameters;
    std::vector<std::string> names;
    // Entry 0: a connector at the left edge; entry 1: at the right edge.
    std::vector<bool> linkLines{false, false};
    std::vector<juce::Colour> colours;
    juce::Colour colour = juce::Colours::black;
    UIContainer* container = nullptr;
};
