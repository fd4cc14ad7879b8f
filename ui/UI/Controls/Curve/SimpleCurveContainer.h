#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "UI/Controls/Curve/SimpleCurveView.h"
#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/Radio/RadioContainer.h"
#include "UI/Controls/UIContainer.h"

class Parameter;
class ParameterUI;

// A curve display bent by one parameter, with optional live dots from a display-only parameter
// and an optional small selector of the curve type (a non-zero choice draws the two-sided
// form) over the view's lower right corner.
class SimpleCurveContainer : public UIContainer, public juce::AudioProcessorValueTreeState::Listener
{
public:
    SimpleCurveContainer(Parameter* curve, std::string title, ParameterUI* dots, Parameter* curveType);
    ~SimpleCurveContainer() override;

    void resized() override;
    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void setIsGrey(bool grey) override;
    void update() override;
    // Any thread: hands a mark or the curve form to the view for the next tick.
    void parameterChanged(const juce::String& id, float value) override;

    // Fixes the curve form; the curve-type parameter no longer changes it.
    void setUseNegativeCurve(bool negative);
    void setFeedbackValuesCount(std::size_t n);

    std::unique_ptr<SimpleCurveView> view;
    std::unique_ptr<RadioContainer> curveTypeRadio;
    ParameterUI* feedbackParameter = nullptr;
    Parameter* curveTypeParameter = nullptr;
    std::atomic<bool> negativeCurveForced{false};

private:
    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::String curveId;
    juce::String curveTypeId;
};
