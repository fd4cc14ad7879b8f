/*
 * Holds one step's value and mode as atomics, keeps them in step with the host parameters and
 * paints the segment. Edits store locally and go through write, which wraps them in host gestures.
 * Host changes enter through parameterChanged, which stores the number and raises a flag. The tick
 * consumes that flag, repaints and tells the delegate, so painting and chaining stay out of the
 * listener callback. Values are kept as heights in the step's range, and are converted to plain
 * parameter units when written.
 */
#include "UI/Controls/CurveSequencer/CurveSequencerStep.h"

#include <algorithm>
#include <cmath>

#include "LookAndFeel/UIMetrics.h"
#include "Parameters/Parameter.h"

CurveSequencerStep::CurveSequencerStep(int stepIndex, Parameter* valueParameterToEdit, Parameter* curveParameterToEdit,
                                       float ratio, CurveSequencerStepDelegate* stepDelegate)
    : stepHeightRatio(ratio), delegate(stepDelegate), index(stepIndex), valueParameter(valueParameterToEdit),
      curveParameter(curveParameterToEdit)
{
    addAndMakeVisible(footer);
}

CurveSequencerStep::~CurveSequencerStep()
{
    // Open gestures end while the host pointers are still in use, and the listeners go before the
    // members they touch are destroyed.
    endGesture();
    if (valueTreeState != nullptr)
    {
        if (valueHost != nullptr)
            valueTreeState->removeParameterListener(valueHost->paramID, this);
        if (curveHost != nullptr)
            valueTreeState->removeParameterListener(curveHost->paramID, this);
    }
}

void CurveSequencerStep::attach(juce::AudioProcessorValueTreeState& state)
{
    // A second call would register the listeners twice.
    if (valueTreeState != nullptr)
        return;
    valueTreeState = &state;
    // Parameters are looked up by name as their ID. With no match the host pointer is null, and
    // later writes to it are skipped.
    if (valueParameter != nullptr)
        valueHost = state.getParameter(juce::String(valueParameter->name));
    if (curveParameter != nullptr)
        curveHost = state.getParameter(juce::String(curveParameter->name));
    valueWrite.host = valueHost;
    curveWrite.host = curveHost;
    if (valueHost != nullptr)
    {
        // Listening starts before the first read, so a change around this moment is seen by one or
        // the other.
        state.addParameterListener(valueHost->paramID, this);
        value.store(normalise(valueHost->convertFrom0to1(valueHost->getValue())));
    }
    if (curveHost != nullptr)
    {
        state.addParameterListener(curveHost->paramID, this);
        const int mode = static_cast<int>(std::round(curveHost->convertFrom0to1(curveHost->getValue())));
        curveMode.store(mode);
        footer.curveMode = mode;
    }
    markForUpdate();
}

float CurveSequencerStep::normalise(float plain) const
{
    const float span = rangeMax - rangeMin;
    // In a range of -1 to 1, plain 0.5 becomes 0.75, and setValue maps it back. An empty range
    // gives 0 instead of a division by zero.
    return span != 0.0f ? (plain - rangeMin) / span : 0.0f;
}

void CurveSequencerStep::parameterChanged(const juce::String& id, float v)
{
    if (valueHost != nullptr && id == valueHost->paramID)
        value.store(normalise(v), std::memory_order_relaxed);
    else if (curveHost != nullptr && id == curveHost->paramID && !std::isnan(v))
        curveMode.store(static_cast<int>(std::round(std::clamp(v, -1.0e6f, 1.0e6f))), std::memory_order_relaxed);
    // The flag is raised after the store, with release order, so the tick that sees it also sees
    // the new number.
    markForUpdate();
}

void CurveSequencerStep::update()
{
    // Clearing the flag before reading means that a change arriving during this update raises it
    // again for the next tick.
    if (needsUpdate.exchange(false, std::memory_order_acq_rel))
    {
        footer.curveMode = getCurveMode();
        repaint();
        footer.repaint();
        if (delegate != nullptr)
            delegate->onValueSet(index, getValue());
        return;
    }
    if (isGrey || !isBlinking)
        return;
    const float left = blinkLength - static_cast<float>(blinkFrame);
    // Fades from 0.8 to 0 over blinkLength ticks: a length of 3 gives 0.8, 0.53, 0.27 and 0. The
    // length must be above zero.
    blinkAlpha = std::min(std::max(0.8f * left / blinkLength, 0.0f), 0.8f);
    if (left < 0.0f)
    {
        blinkAlpha = 0.0f;
        isBlinking = false;
        blinkFrame = 0;
    }
    else
    {
        ++blinkFrame;
    }
    repaint();
}

void CurveSequencerStep::write(HostWrite& target, float plain)
{
    // Without a host parameter, as before attach, the edit stays local.
    if (target.host == nullptr || std::isnan(plain))
        return;
    // The first write of a press opens the host gesture and later ones reuse it, so steps the drag
    // never reaches report nothing to the host.
    if (!target.inGesture)
    {
        target.host->beginChangeGesture();
        target.inGesture = true;
    }
    target.host->setValueNotifyingHost(target.host->convertTo0to1(plain));
    // A write outside the grid's gesture is a gesture of its own.
    if (!gestureOpen)
    {
        target.host->endChangeGesture();
        target.inGesture = false;
    }
}

void CurveSequencerStep::endGesture()
{
    // Also makes later writes, such as those of a reset, open and close their own gestures.
    gestureOpen = false;
    for (auto* target : {&valueWrite, &curveWrite})
        if (target->inGesture)
        {
            // The flag is set in write after its null check, so the host pointer is valid here.
            target->inGesture = false;
            target->host->endChangeGesture();
        }
}

void CurveSequencerStep::setValue(float position)
{
    // Stored at once so that getValue is right before the host's callback arrives; that callback
    // marks the step for repainting.
    value.store(position, std::memory_order_relaxed);
    write(valueWrite, position * (rangeMax - rangeMin) + rangeMin);
}

void CurveSequencerStep::setCurve(int mode)
{
    curveMode.store(mode, std::memory_order_relaxed);
    write(curveWrite, static_cast<float>(mode));
}

void CurveSequencerStep::setRange(float r)
{
    range = r;
    repaint();
}

void CurveSequencerStep::setColor(juce::Colour c)
{
    colour = c;
    footer.setColor(c);
}

void CurveSequencerStep::setIsGrey(bool grey)
{
    isGrey = grey;
    footer.setIsGrey(grey);
    repaint();
}

void CurveSequencerStep::setReferenceValue(float floor)
{
    referenceValue = floor;
    repaint();
}

void CurveSequencerStep::setStepHeightRatio(float ratio)
{
    stepHeightRatio = ratio;
    resized();
}

void CurveSequencerStep::setStepsRange(float minimum, float maximum)
{
    // The new range has to be in place before the value is normalised again below.
    rangeMin = minimum;
    rangeMax = maximum;
    // Attached: from the parameter itself, so the range can change more than once.
    if (valueHost != nullptr)
        value.store(normalise(valueHost->convertFrom0to1(valueHost->getValue())));
    else
        value.store(normalise(getValue()));
    markForUpdate();
}

void CurveSequencerStep::blinkStep(float length)
{
    blinkLength = length;
    isBlinking = true;
}

void CurveSequencerStep::setPlayhead(float position, float v)
{
    // A negative position means no playhead. The step is marked here and repainted on the tick.
    playheadPosition = position;
    playheadValue = v;
    markForUpdate();
}

std::pair<float, float> CurveSequencerStep::segmentEnds(int mode, float v, float next)
{
    // For v = 0.3 and next = 0.8, Linear and Smooth run from 0.3 to 0.8, RampUp from 0.3 to 1 and
    // RampDown from 1 to 0.3. Other modes, Hold among them, stay flat at 0.3.
    switch (mode)
    {
        case CurveSequencerStepFooter::Linear:
        case CurveSequencerStepFooter::Smooth:
            return {v, next};
        case CurveSequencerStepFooter::RampUp:
            return {v, 1.0f};
        case CurveSequencerStepFooter::RampDown:
            return {1.0f, v};
        default:
            return {v, v};
    }
}

void CurveSequencerStep::resized()
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // At height 200 and ratio 0.88 the footer starts at 176 and is 24 high; at ratio 1 it has no
    // height.
    footer.setBounds(juce::Rectangle<float>(0.0f, stepHeightRatio * h, w, (1.0f - stepHeightRatio) * h).toNearestInt());
}

void CurveSequencerStep::paint(juce::Graphics& g)
{
    const float lineWidth = UIMetrics::of(this).getLineWidth();
    const float w = static_cast<float>(getWidth());
    const float h = stepHeightRatio * static_cast<float>(getHeight());
    const int mode = getCurveMode();
    const float v = getValue();
    const auto [start, end] = segmentEnds(mode, v, nextValue);

    juce::Path shape;
    shape.startNewSubPath(0.0f, (1.0f - start) * h);
    if (mode == CurveSequencerStepFooter::Smooth)
    {
        const float pi = juce::MathConstants<float>::pi;
        for (int i = 0; i <= 20; ++i)
        {
            const float t = static_cast<float>(i) / 20.0f;
            // A half sine wave eases between the ends: s is 0 at t = 0, 0.5 halfway and 1 at t =
            // 1, so the curve meets its neighbours flat.
            const float s = 0.5f + 0.5f * std::sin(pi * t - pi / 2.0f);
            shape.lineTo(t * w, ((1.0f - s) * (1.0f - start) + s * (1.0f - end)) * h);
        }
    }
    shape.lineTo(w, (1.0f - end) * h);
    g.setColour(colour.withAlpha(isGrey ? 0.2f : 1.0f));
    // Stroked before the path is extended to the baseline, or the outline would also run along the
    // sides and bottom of the fill.
    g.strokePath(shape, juce::PathStrokeType(1.5f * lineWidth));

    shape.lineTo(w, (1.0f - referenceValue) * h);
    shape.lineTo(0.0f, (1.0f - referenceValue) * h);
    shape.closeSubPath();
    g.setGradientFill(juce::ColourGradient(colour.withAlpha(isGrey ? 0.2f : 0.5f), 0.0f, h / 2.0f,
                                           colour.withAlpha(isGrey ? 0.05f : 0.2f), 0.0f, h, false));
    g.fillPath(shape);

    if (blinkAlpha > 0.0f)
    {
        g.setColour(juce::Colours::white.withAlpha(blinkAlpha));
        g.fillRect(getLocalBounds());
    }
    if (isGrey)
        return;

    juce::Path bar;
    const float y = (1.0f - v) * h;
    // The bar is centred on the value and its length is range times the curve height: v = 0.5,
    // range = 0.4 and h = 176 give y from 123.2 up to 52.8.
    bar.startNewSubPath(w / 2.0f, y + range * h / 2.0f);
    bar.lineTo(w / 2.0f, y - range * h / 2.0f);
    g.setColour(colour.brighter(0.3f).withAlpha(0.7f));
    g.strokePath(bar, juce::PathStrokeType(8.0f * lineWidth, juce::PathStrokeType::curved,
                                           juce::PathStrokeType::rounded));

    if (playheadPosition >= 0.0f)
    {
        const float x = w * playheadPosition;
        const float fullHeight = static_cast<float>(getHeight());
        g.setColour(Varnik::white);
        g.fillRect(juce::Rectangle<float>(x - lineWidth / 2.0f, 0.0f, lineWidth, fullHeight));
        const float diameter = 8.0f * lineWidth;
        // The dot sits at the playhead's own value, which may differ from the step's.
        g.fillEllipse(juce::Rectangle<float>(diameter, diameter).withCentre({x, (1.0f - playheadValue) * h}));
    }
}
