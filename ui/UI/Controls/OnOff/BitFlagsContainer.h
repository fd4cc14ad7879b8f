#pragma once

#include <string>
#include <vector>

#include "UI/Controls/OnOff/OnOffContainer.h"

// An on/off button for the bits of `mask` in an integer-valued parameter: lit while the value
// has one of them set; a click sets or clears them, leaving the other bits as they are.
class BitFlagsContainer : public OnOffContainer
{
public:
    BitFlagsContainer(Parameter* parameter, std::string title, std::vector<std::string> texts, int mask);

    // Any thread: stores only.
    void parameterChanged(const juce::String& id, float value) override;
    void updateState() override;

    int mask = 0;
};
