/*
 * Keeps two thumb positions as shares of the width and converts them to and from two parameters'
 * frequencies on a note scale. Mouse input writes a position and its parameter together, inside
 * the edits opened at the press. Changes from outside arrive in parameterChanged, which stores
 * only a position and a mark, and update turns the mark into a repaint on the tick. Positions and
 * mark are atomic because those two sides may run on different threads.
 */
#include "UI/Controls/Slider/DoubleSliderView.h"

#include <algorithm>
#include <cmath>

#include "Parameters/Parameter.h"

DoubleSliderView::ParameterSettings::ParameterSettings(const Parameter& parameter)
    : minimum(parameter.minimum), maximum(parameter.maximum), name(parameter.name)
{
}

DoubleSliderView::DoubleSliderView()
{
    lowLabel.setJustificationType(juce::Justification::centredLeft);
    highLabel.setJustificationType(juce::Justification::centredRight);
    for (auto* label : {&lowLabel, &highLabel})
    {
        // Both labels cover the whole view, so without this they would take the presses meant for
        // the thumbs.
        label->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*label);
    }
}

DoubleSliderView::~DoubleSliderView() = default;

float DoubleSliderView::noteOf(float frequency)
{
    // Equal frequency ratios become equal steps, 12 to the octave: 440 Hz gives 17.31234 *
    // ln(53.82), about 69. Zero and below have no logarithm and get -1500.
    return frequency > 0.0f ? 17.31234f * std::log(0.1223122f * frequency) : -1500.0f;
}

float DoubleSliderView::frequencyOf(float note)
{
    // The cap at 1499 keeps the result finite: it gives about 3.3e38, just under the largest
    // float.
    return note <= -1500.0f ? 0.0f : 8.175799f * std::exp(0.0577623f * std::min(note, 1499.0f));
}

void DoubleSliderView::update()
{
    // The mark is cleared before the repaint is requested, so a change arriving in between is kept
    // for the next tick.
    if (needsRepaint.exchange(false))
        repaint();
}

void DoubleSliderView::parameterChanged(const juce::String& id, float value)
{
    if (lowSettings != nullptr && id == juce::String(lowSettings->name))
        lowLocation.store(updateLocation(value, lowSettings.get()));
    else if (highSettings != nullptr && id == juce::String(highSettings->name))
        highLocation.store(updateLocation(value, highSettings.get()));
    // Set after the position, so a tick that sees the mark also sees the new position.
    needsRepaint.store(true);
}

float DoubleSliderView::updateLocation(float value, const ParameterSettings* settings)
{
    if (settings == nullptr)
        return 0.0f;
    // With a range of 20 to 20000 Hz the notes run from about 15.5 to 135.1; 200 Hz is note 55.3,
    // a third of the way along.
    const float low = noteOf(settings->minimum);
    const float span = noteOf(settings->maximum) - low;
    return span != 0.0f ? (noteOf(value) - low) / span : 0.0f;
}

void DoubleSliderView::updateValue(float location, ParameterEdit& parameter, const ParameterSettings* settings)
{
    if (settings == nullptr)
        return;
    const float low = noteOf(settings->minimum);
    const float note = location * (noteOf(settings->maximum) - low) + low;
    parameter.setPlainValue(frequencyOf(note));
}

void DoubleSliderView::processEvent(const juce::MouseEvent& event)
{
    if (dragMode == DragNone || getWidth() <= 0)
        return;
    const float p = static_cast<float>(event.x) / static_cast<float>(getWidth());
    switch (dragMode)
    {
        case DragLow:
            lowLocation.store(p);
            updateValue(p, lowParameter, lowSettings.get());
            break;
        case DragHigh:
            highLocation.store(p);
            updateValue(p, highParameter, highSettings.get());
            break;
        case DragBoth:
        {
            // The shift is taken from the press, not from the last event, and each thumb is
            // clamped by itself. Thumbs at 0.2 and 0.5 shifted by -0.35 land on 0 and 0.15;
            // dragging back restores their old distance.
            const double d = static_cast<double>(p) - static_cast<double>(mouseDownLocation);
            const auto low = static_cast<float>(std::clamp(static_cast<double>(dragStartLocations[0]) + d, 0.0, 1.0));
            const auto high = static_cast<float>(std::clamp(static_cast<double>(dragStartLocations[1]) + d, 0.0, 1.0));
            lowLocation.store(low);
            highLocation.store(high);
            updateValue(low, lowParameter, lowSettings.get());
            updateValue(high, highParameter, highSettings.get());
            break;
        }
        default:
            break;
    }
    repaint();
}

void DoubleSliderView::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || getWidth() <= 0 || treeState == nullptr)
        return;
    const float p = static_cast<float>(event.x) / static_cast<float>(getWidth());
    mouseDownLocation = p;
    const float low = lowLocation.load(), high = highLocation.load();
    const float dl = std::abs(p - low), dh = std::abs(p - high);
    // With thumbs at 0.2 and 0.5, a press at 0.35 moves both, while one at 0.23 is within 0.05 of
    // the low thumb and moves that alone. Equal distances, as with thumbs on the same spot, choose
    // the high one.
    if (low < p && p < high && dl > 0.05f && dh > 0.05f)
    {
        dragMode = DragBoth;
        dragStartLocations = {low, high};
    }
    else
        dragMode = dh > dl ? DragLow : DragHigh;
    // The thumbs this press moves, in one undo step.
    if (dragMode != DragHigh)
        lowParameter.beginEdit();
    if (dragMode != DragLow)
        highParameter.beginEdit();
    // Runs after beginEdit so that the jump to the press belongs to the same undo step.
    processEvent(event);
}

void DoubleSliderView::mouseDrag(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    processEvent(event);
}

void DoubleSliderView::mouseUp(const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        processEvent(event);
    // Reset only after the release position has been processed, since processEvent ignores events
    // in this mode.
    dragMode = DragNone;
    lowParameter.endEdit();
    highParameter.endEdit();
}

void DoubleSliderView::paint(juce::Graphics& g)
{
    const auto& metrics = getMetrics();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float xl = lowLocation.load() * w, xh = highLocation.load() * w;
    auto colourOf = [this](std::size_t part, bool faded) {
        const auto colour = part < colours.size() ? colours[part] : juce::Colours::transparentBlack;
        return faded ? colour.withAlpha(0.3f) : colour;
    };
    auto greyed = [this](std::size_t part) { return part < greyedParts.size() && greyedParts[part]; };
    g.setColour(colourOf(0, greyed(0)));
    g.fillRect(0.0f, 0.0f, xl, h);
    g.setColour(colourOf(1, greyed(1) || isGrey));
    // The width is held at zero or more because the thumbs can be dragged past each other.
    g.fillRect(xl, 0.0f, std::max(0.0f, xh - xl), h);
    g.setColour(colourOf(2, greyed(2)));
    g.fillRect(xh, 0.0f, w - xh, h);
    g.setColour(juce::Colours::white);
    g.fillRoundedRectangle(xl - 2.0f, 0.15f * h, 4.0f, 0.7f * h, 1.6f);
    g.fillRoundedRectangle(xh - 2.0f, 0.15f * h, 4.0f, 0.7f * h, 1.6f);
    g.drawRect(getLocalBounds().toFloat(), metrics.getRectLineWidth());
    // Halves round away from zero.
    auto text = [](const ParameterEdit& p) { return juce::String(static_cast<juce::int64>(std::llround(p.getPlainValue()))) + " Hz"; };
    if (lowParameter.isBound())
        lowLabel.setText(text(lowParameter), juce::dontSendNotification);
    if (highParameter.isBound())
        highLabel.setText(text(highParameter), juce::dontSendNotification);
}

void DoubleSliderView::resized()
{
    const auto font = getMetrics().getValueFont();
    for (auto* label : {&lowLabel, &highLabel})
    {
        label->setBounds(getLocalBounds());
        label->setFont(font);
    }
}
