/*
 * Makes the slider rotary and adds the activity dot. attach looks up the activity slot, update
 * turns its pulses into a fading level, one step per call, and paint maps that level to the
 * opacity of the dot. Without a slot, update stops after the slider's own work and no dot is
 * drawn.
 */
#include "UI/Controls/Knob/KnobContainer.h"

#include <algorithm>

#include "Parameters/Parameter.h"

KnobContainer::KnobContainer(std::string title) : SliderContainer(std::move(title))
{
    slider->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
}

KnobContainer::KnobContainer(Parameter* parameterToEdit, std::string title, bool reversed,
                             std::vector<std::string> texts)
    : SliderContainer(parameterToEdit, std::move(title), reversed, std::move(texts))
{
    slider->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
}

KnobContainer::KnobContainer(Parameter* parameterToEdit, ParameterUI* activity, std::string title, bool reversed,
                             std::vector<std::string> texts)
    : KnobContainer(parameterToEdit, std::move(title), reversed, std::move(texts))
{
    // Set in the body because a constructor that delegates cannot also initialise members.
    activityParameter = activity;
}

void KnobContainer::attach(juce::AudioProcessorValueTreeState& newState)
{
    SliderContainer::attach(newState);
    // Assigned in both cases, so that attaching again does not keep a slot of the previous state.
    activityValue = activityParameter != nullptr ? FeedbackCells::find(newState, *activityParameter) : FeedbackCells();
}

void KnobContainer::update()
{
    SliderContainer::update();
    if (!activityValue.exists())
        return;
    // A positive pulse is taken and replaced by 0 in one step, so each shows once.
    const float taken = activityValue.takePositive();
    // A positive value read here was not the one taken; it counts as 0, so a pulse shows only
    // through the take.
    const float v = taken > 0.0f ? taken : std::min(activityValue.value(), 0.0f);
    const float a = activity;
    if (!(a > 0.0f) && !(v > 0.0f))
        return;
    if (v > 0.0f)
        activity = v;
    else
    {
        // Slow at first, then faster: 1 goes to 0.96, 0.5 to about 0.27. v is at most 0 here and
        // is the lower bound, so with 0 in the slot the fade ends at 0, and the early return then
        // stops the repaints.
        const float faded = a - 0.2f * (1.2f - a * a * a * a);
        activity = std::max(v, faded);
    }
    repaint();
}

juce::Rectangle<float> KnobContainer::getDotBounds() const
{
    const auto bounds = slider->getBounds();
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const float r = static_cast<float>(std::min(h / 2, w / 2)) - getMetrics().getVerticalMargin();
    const float d = 0.24f * r;
    // For a slider of 100 x 100 at (0, 0) and a margin of 5, r is 45 and d is 10.8, which puts the
    // dot at (84.2, 5).
    return {static_cast<float>(x + w / 2) + r - d, static_cast<float>(y + h / 2) - r, d, d};
}

void KnobContainer::paint(juce::Graphics& g)
{
    UIContainer::paint(g);
    if (!activityValue.exists())
        return;
    // At activity 0 the dot stays visible with an alpha of 0.4; activity 1 makes it opaque.
    g.setColour(mainColor.withAlpha(0.4f + 0.6f * activity));
    g.fillEllipse(getDotBounds());
}

WaveformKnobContainer::WaveformKnobContainer(Parameter* parameterToEdit, std::string title, bool reversed,
                                             std::string waveformList)
    : KnobContainer(parameterToEdit, std::move(title), reversed, {})
{
    look.hasImage = true;
    look.imageName = std::move(waveformList);
    slider->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
}
