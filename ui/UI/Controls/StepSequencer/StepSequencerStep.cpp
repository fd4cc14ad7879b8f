/*
 * Edits one parameter with the mouse and paints its value as a bar. A press opens an edit and
 * remembers whether the value was above its minimum; the release either keeps what a drag has set
 * or toggles, then closes the edit. Host changes only set an atomic flag, which the tick turns
 * into a repaint, and the same tick advances the flash.
 */
#include "UI/Controls/StepSequencer/StepSequencerStep.h"

#include <algorithm>
#include <cmath>

#include "Parameters/Parameter.h"

StepSequencerStep::StepSequencerStep(Parameter* parameterToEdit, std::string title)
    : UIContainer(parameterToEdit, std::move(title))
{
}

StepSequencerStep::~StepSequencerStep()
{
    // Closes an edit left open by an unfinished press, then stops the callbacks while the members
    // they use still exist.
    edit.endEdit();
    edit.stopListening(*this);
}

void StepSequencerStep::attach(juce::AudioProcessorValueTreeState& state)
{
    // Binds once only, so the listener is not added twice. After a failed bind valueTreeState
    // stays null and attach can be tried again.
    if (parameter == nullptr || valueTreeState != nullptr)
        return;
    if (edit.bindAndListen(state, juce::String(parameter->name), *this))
        valueTreeState = &state;
}

void StepSequencerStep::parameterChanged(const juce::String&, float)
{
    needsRepaint.store(true, std::memory_order_release);
}

void StepSequencerStep::setColor(juce::Colour c)
{
    colour = c;
    repaint();
}

void StepSequencerStep::blinkStep()
{
    blinking = true;
}

void StepSequencerStep::update()
{
    if (needsRepaint.exchange(false, std::memory_order_acq_rel))
        repaint();
    if (!blinking)
        return;
    const float k = static_cast<float>(blinkTick);
    const float t = blinkTicks;
    // With 10 ticks the alpha starts at 0.8, is 0.4 at tick 5 and 0 at tick 10; tick 11 ends the
    // flash and rewinds the counter for the next one.
    blinkAlpha = std::clamp(0.8f * (t - k) / t, 0.0f, 0.8f);
    if (t - k < 0.0f)
    {
        blinkAlpha = 0.0f;
        blinking = false;
        blinkTick = 0;
    }
    else
    {
        ++blinkTick;
    }
    repaint();
}

float StepSequencerStep::getNormalisedValue() const
{
    auto* host = edit.getHostParameter();
    return host != nullptr ? std::clamp(host->getValue(), 0.0f, 1.0f) : 0.0f;
}

void StepSequencerStep::setProportion(float proportion)
{
    auto* host = edit.getHostParameter();
    // NaN would pass through the clamp unchanged, so it is refused here.
    if (host == nullptr || std::isnan(proportion))
        return;
    edit.setPlainValue(host->convertFrom0to1(std::clamp(proportion, 0.0f, 1.0f)));
}

void StepSequencerStep::mouseDown(const juce::MouseEvent& event)
{
    // Right clicks go to the delegate through the base's listener and change nothing here.
    if (event.mods.isRightButtonDown() || edit.getHostParameter() == nullptr)
        return;
    edit.beginEdit();
    dragged = false;
    auto* host = edit.getHostParameter();
    wasOn = edit.getPlainValue() > host->getNormalisableRange().start;
}

void StepSequencerStep::mouseDrag(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || !edit.isEditing())
        return;
    const float h = static_cast<float>(getHeight());
    if (h <= 0.0f)
        return;
    const float dy = static_cast<float>(event.getDistanceFromDragStartY());
    // Movement up to 0.5% of the height still counts as a click: at height 400 the pointer must
    // move more than 2 pixels. Once set, dragged stays set, so returning to the start does not
    // toggle.
    if (std::abs(dy / h) > 0.005f)
    {
        dragged = true;
        // The y axis points down: at height 100, y = 25 gives 0.75. Positions outside the step are
        // clamped by setProportion.
        setProportion(1.0f - event.position.y / h);
    }
}

void StepSequencerStep::mouseUp(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || !edit.isEditing())
        return;
    if (!dragged)
        setProportion(wasOn ? 0.0f : 1.0f);
    edit.endEdit();
}

void StepSequencerStep::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float v = getNormalisedValue();
    g.setColour(colour.withAlpha(0.4f));
    g.fillRect(juce::Rectangle<float>(0.0f, (1.0f - v) * h, w, v * h));
    g.setColour(colour);
    g.drawRect(juce::Rectangle<float>(0.0f, 0.0f, w, h), getMetrics().getLineWidth());
    if (blinkAlpha > 0.0f)
    {
        g.setColour(juce::Colours::white.withAlpha(blinkAlpha));
        g.fillRect(getLocalBounds());
    }
}
