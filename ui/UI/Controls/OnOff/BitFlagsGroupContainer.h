#pragma once

#include <string>
#include <vector>

#include "UI/Controls/Button/SimpleButtonContainerDelegate.h"
#include "UI/Controls/OnOff/OnOffGroupContainerBase.h"
#include "UI/Controls/ParameterBinding.h"

// One button per bit of an integer parameter whose range is 0 to 2^n - 1, and an optional
// "ALL" button that sets every bit, or clears them all when every bit is already set.
class BitFlagsGroupContainer : public OnOffGroupContainerBase, public SimpleButtonContainerDelegate
{
public:
    BitFlagsGroupContainer(Parameter* parameter, std::string title, std::vector<std::string> names);

    // Bits of a range 0..maximum: the whole part of log2(maximum + 1).
    static int bitCount(float maximum);

    void attach(juce::AudioProcessorValueTreeState& state) override;
    // Adds the "ALL" button after the bits; once.
    void setUseSelectAllButton();
    void onButtonClicked(UIContainer* button) override;

    juce::RangedAudioParameter* hostParameter = nullptr;

private:
    ParameterEdit allEdit;
};
