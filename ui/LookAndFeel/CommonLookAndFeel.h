#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/UIMetrics.h"
#include "LookAndFeel/Varnik.h"

class Parameter;

// Base of the control looks: a main colour, a grey flag (every colour drawn at alpha 0.4) and
// an optional parameter that formats value texts. Sizes come from the metrics of the editor
// the drawn component lives in (metricsFor).
class CommonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The display text of `value` as the bound parameter formats it; "" without one.
    juce::String updateValueText(float value) const;

    static const UIMetrics& metricsFor(const juce::Component& component) { return UIMetrics::of(&component); }

    juce::Colour mainColor = Varnik::blue;
    Parameter* parameter = nullptr;
    bool isGrey = false;
};
