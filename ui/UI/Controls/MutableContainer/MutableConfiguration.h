#pragma once

#include <map>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

// What a mutable container shows for each mutation key: one control per position, position i
// standing for the container's parameter i. Owned by whoever hands it to the container.
struct MutableConfiguration
{
    using Conversion = void (*)(float minimum, float maximum, float* values, unsigned long count);

    enum Kind : int
    {
        KindSlider = 0,
        KindKnob = 1,
        KindOnOff = 2,
        KindRadio = 3,
    };

    struct Settings
    {
        // Offered on a right click; sliders and knobs return to it on a double click.
        float defaultValue = 0.0f;
        // Displayed at parameter values 0 and 1 when there is no conversion.
        float minimum = 0.0f;
        float maximum = 1.0f;
        juce::String unit;
        Conversion toDisplay = nullptr;
        Conversion fromDisplay = nullptr;
        // Position of a control greyed while this position's parameter is 0; -1 for none.
        int greyedControl = -1;
    };

    struct Control
    {
        int kind = KindSlider;
        int weight = 1;
        std::string title;
        Settings* settings = nullptr;
    };

    using Table = std::map<std::string, std::vector<Control*>>;
};
