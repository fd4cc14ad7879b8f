/*
 * Drives a two-axis pad whose cursor lives in two atomics as positions from 0 to 1. A drag is
 * turned into positions, stored there at once and sent as plain values through updateValue and
 * writeValue to the matching edit. Host changes come the other way, through parameterChanged and
 * updateLocation, which only store; the caller sets isDirty and the next update() repaints. A
 * press opens both edits and the release closes them, so a spring back to home has to be written
 * before they close.
 */
#include "UI/Controls/XY/XYControlView.h"

#include <algorithm>

#include "Parameters/Parameter.h"

XYControlView::ParameterSettings::ParameterSettings(const Parameter& parameter)
    : minimum(parameter.minimum), maximum(parameter.maximum), id(parameter.name)
{
}

void XYControlView::update()
{
    // Reading and clearing in one step keeps a mark set by another thread in between for the next
    // tick.
    if (isDirty.exchange(false))
        repaint();
}

void XYControlView::updateValue(float value, juce::RangedAudioParameter* parameter, ParameterSettings* settings)
{
    if (parameter == nullptr || settings == nullptr)
        return;
    // With a range of 20 to 220, position 0.25 writes 20 + 0.25 * 200 = 70.
    writeValue(parameter, settings->minimum + value * (settings->maximum - settings->minimum));
}

void XYControlView::updateLocation(float value, std::atomic<float>* location, ParameterSettings* settings)
{
    if (location == nullptr || settings == nullptr)
        return;
    // The inverse of updateValue: 70 in a range of 20 to 220 gives 50 / 200 = 0.25. A pad that
    // overrides one of the two must override the other to match, or the cursor jumps when its own
    // write comes back through the listener.
    location->store((value - settings->minimum) / (settings->maximum - settings->minimum));
}

void XYControlView::writeValue(juce::RangedAudioParameter* parameter, float plainValue)
{
    if (parameter == nullptr)
        return;
    // The host parameter decides which edit takes the value; one that neither edit is bound to is
    // dropped.
    if (parameter == xEdit.getHostParameter())
        xEdit.setPlainValue(plainValue);
    else if (parameter == yEdit.getHostParameter())
        yEdit.setPlainValue(plainValue);
}

void XYControlView::parameterChanged(const juce::String& id, float value)
{
    // The listener delivers plain values, so they pass through the virtual conversion and a
    // derived pad's scale applies.
    if (xSettings != nullptr && id == juce::String(xSettings->id))
        updateLocation(value, &xValue, xSettings);
    else if (ySettings != nullptr && id == juce::String(ySettings->id))
        updateLocation(value, &yValue, ySettings);
}

void XYControlView::initCurrentValues()
{
    // getValue() is already normalised, so it is stored without updateLocation.
    if (xHostParameter != nullptr)
        xValue.store(xHostParameter->getValue());
    if (yHostParameter != nullptr)
        yValue.store(yHostParameter->getValue());
}

void XYControlView::bindEdits(juce::AudioProcessorValueTreeState& state)
{
    if (xSettings != nullptr)
        xEdit.bind(state, juce::String(xSettings->id));
    if (ySettings != nullptr)
        yEdit.bind(state, juce::String(ySettings->id));
}

void XYControlView::processEvent(const juce::MouseEvent& event)
{
    // Set only by a press that opened the edits, so no value is written outside a gesture.
    if (!isDragging)
        return;
    const auto position = event.getEventRelativeTo(this).getPosition();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    if (w <= 0.0f || h <= 0.0f)
        return;
    // Clamping pins the cursor to the edge when a drag leaves the pad. Screen y grows downwards
    // and is flipped: in a pad of 200 by 100, the point (50, 25) gives x 0.25 and y 0.75.
    const float x = std::clamp(static_cast<float>(position.x) / w, 0.0f, 1.0f);
    const float y = std::clamp(1.0f - static_cast<float>(position.y) / h, 0.0f, 1.0f);
    xValue.store(x);
    yValue.store(y);
    updateValue(x, xHostParameter, xSettings);
    updateValue(y, yHostParameter, ySettings);
    repaint();
}

void XYControlView::returnHome()
{
    // Neither opens the edits nor repaints; both callers take care of that.
    xValue.store(homeX);
    yValue.store(homeY);
    updateValue(homeX, xHostParameter, xSettings);
    updateValue(homeY, yHostParameter, ySettings);
}

void XYControlView::setHold(bool shouldHold)
{
    hold = shouldHold;
    if (hold)
        return;
    // Sampled before beginEdit, which would hide the answer. If a press already holds the edits
    // open, they are left for mouseUp to close.
    const bool open = xEdit.isEditing() || yEdit.isEditing();
    xEdit.beginEdit();
    yEdit.beginEdit();
    returnHome();
    if (!open)
    {
        xEdit.endEdit();
        yEdit.endEdit();
    }
    repaint();
}

void XYControlView::mouseEnter(const juce::MouseEvent&)
{
    isHovered = true;
    isDirty.store(true);
}

void XYControlView::mouseExit(const juce::MouseEvent&)
{
    isHovered = false;
    isDirty.store(true);
}

void XYControlView::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    // One undo step and one gesture per parameter, until the release.
    xEdit.beginEdit();
    yEdit.beginEdit();
    // Must precede processEvent, which ignores events while this is false.
    isDragging = true;
    processEvent(event);
}

void XYControlView::mouseDrag(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    processEvent(event);
}

void XYControlView::mouseUp(const juce::MouseEvent& event)
{
    if (isDragging && !event.mods.isRightButtonDown() && !hold)
    {
        // Written while the edits are still open, so the drag and the spring back form one undo
        // step.
        returnHome();
        // Painting happens later, after isDragging is cleared below, so a pad drawn only while
        // dragging goes blank.
        repaint();
    }
    if (!event.mods.isRightButtonDown())
    {
        xEdit.endEdit();
        yEdit.endEdit();
        isDragging = false;
    }
}

void XYControlView::paint(juce::Graphics& g)
{
    const auto& metrics = getMetrics();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float lw = metrics.getLineWidth();
    if (!drawOnlyWhileDragging || isDragging)
    {
        const float x = xValue.load(), y = yValue.load();
        if (isFilled)
        {
            // The washes stack, white on top: x 0.5 gives the main colour an alpha of 0.35, and y
            // 1 then covers it with white at 0.7.
            g.fillAll(mainColor.withAlpha(0.7f * x));
            g.fillAll(juce::Colours::white.withAlpha(0.7f * y));
        }
        if (showCursor)
        {
            const float d = lw * (isHovered ? 14.0f : 12.0f);
            // Keeps the whole dot inside the pad. The inner max stops the upper limit from falling
            // below the lower one, which std::clamp does not allow: a 12 wide dot in an 8 wide pad
            // gets 6 for both.
            const float cx = std::clamp(x * w, 0.5f * d, std::max(0.5f * d, w - 0.5f * d));
            const float cy = std::clamp((1.0f - y) * h, 0.5f * d, std::max(0.5f * d, h - 0.5f * d));
            if (!isFilled)
            {
                g.setColour(juce::Colours::white.withAlpha(0.3f));
                g.fillRect(cx - 0.5f * lw, 0.0f, lw, h);
                g.fillRect(0.0f, cy - 0.5f * lw, w, lw);
            }
            g.setColour(juce::Colours::white);
            g.fillEllipse(cx - 0.5f * d, cy - 0.5f * d, d, d);
            // The smaller disc leaves a white rim: a dot of 12 is covered by 10.8, so 0.6 shows
            // all round.
            g.setColour(mainColor);
            g.fillEllipse(cx - 0.45f * d, cy - 0.45f * d, 0.9f * d, 0.9f * d);
        }
    }
    g.setColour(juce::Colours::white);
    g.drawRect(getLocalBounds().toFloat(), metrics.getRectLineWidth());
}
