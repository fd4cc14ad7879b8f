/*
 * Keeps a drawn copy of each setting next to its source and repaints only when the two differ.
 * update compares the copies with the bound thresholds, the pending fields and the peak; paint
 * then works from the copies, apart from the colours and the peak flag. A drag goes the other way:
 * mouseDown records where each bound threshold starts, mouseDrag writes new values to the host
 * parameters, and the next update brings them back into the drawing.
 */
#include "UI/Controls/Compressor/DoubleCompressorWindow.h"

#include <algorithm>

#include "UI/Controls/Compressor/CompressorWindow.h"

namespace
{
template <typename T>
void take(T& drawn, T value, bool& changed)
{
    // The comparison is exact, and a NaN differs even from itself, so it counts as a change on
    // every call.
    if (drawn != value)
    {
        drawn = value;
        changed = true;
    }
}
} // namespace

float DoubleCompressorWindow::normalizeDbValue(float value) const
{
    return std::clamp((value + dbRange) / dbRange, 0.0f, 1.0f);
}

float DoubleCompressorWindow::ratioToDbValue(float position) const
{
    // Undoes normalizeDbValue inside the range: 0.75 gives 0.75 * 60 - 60 = -15 dB. Positions
    // beyond 0..1, which a long drag produces, stop at -60 or 0 dB.
    return std::clamp(position * dbRange - dbRange, -dbRange, 0.0f);
}

void DoubleCompressorWindow::update()
{
    changed = false;
    if (aboveThresholdParameter.isBound())
        take(aboveThreshold, aboveThresholdParameter.getPlainValue(), changed);
    take(aboveSlope, pendingAboveSlope, changed);
    if (belowThresholdParameter.isBound())
        take(belowThreshold, belowThresholdParameter.getPlainValue(), changed);
    take(belowSlope, pendingBelowSlope, changed);
    if (peakSource != nullptr)
        take(peak, peakSource->load(std::memory_order_relaxed), changed);
    take(knee, pendingKnee, changed);
    take(belowVisible, pendingBelowVisible, changed);
    if (changed)
        repaint();
}

double DoubleCompressorWindow::peakFill(float value)
{
    return 1.0 - std::min(1.0, std::max(0.0, 1.0 - (static_cast<double>(value) + 60.0) / 60.0));
}

juce::Path DoubleCompressorWindow::makeCurve() const
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float tA = (aboveThreshold + 60.0f) / 60.0f;
    const float sA = aboveSlope;
    const float k = knee / 60.0f;
    // With the lower part hidden, threshold 0 and slope 1 put all its points on the unity
    // diagonal, so the same path code draws a plain straight line up to the upper knee.
    const float tB = belowVisible ? (belowThreshold + 60.0f) / 60.0f : 0.0f;
    const float sB = belowVisible ? belowSlope : 1.0f;
    auto px = [w, h](float a, float b) { return juce::Point<float>(a * w, (1.0f - b) * h); };

    // The left end can lie below the view: threshold -45 dB and slope 2 give 0.25 * (1 - 2) =
    // -0.25.
    const auto p0 = px(0.0f, tB * (1.0f - sB));
    const auto p1 = px(tB - k, tB - sB * k);
    const auto c1 = px(tB, tB);
    const auto p2 = px(tB + k, tB + k);
    const auto p3 = px(tA - k, tA - k);
    const auto c2 = px(tA, tA);
    const auto p4 = px(tA + k, tA + sA * k);
    const auto p5 = px(1.0f, tA + sA * (1.0f - tA));
    // Overlapping knees meet half way between the end of the lower and the start of the upper.
    const auto m = (p2 + p3) * 0.5f;
    // y grows downwards, so the lower of two outputs is the larger y and the two axes need
    // opposite picks. With thresholds -15 and -18 and knee 4 the lower knee would end at -14 and
    // the upper start at -19; both points become -16.5. With thresholds -10 and -40 they stay at
    // -36 and -14.
    const juce::Point<float> lowerEnd(clipLow(p2.x, m.x), clipHigh(p2.y, m.y));
    const juce::Point<float> upperStart(clipHigh(m.x, p3.x), clipLow(m.y, p3.y));

    juce::Path curve;
    curve.startNewSubPath(p0);
    curve.lineTo(p1);
    curve.quadraticTo(c1, lowerEnd);
    curve.lineTo(upperStart);
    curve.quadraticTo(c2, p4);
    curve.lineTo(p5);
    return curve;
}

void DoubleCompressorWindow::paintCurve(juce::Graphics& g)
{
    const auto& metrics = getMetrics();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    auto curve = makeCurve();
    g.setColour(mainColor.withAlpha(isGrey ? 0.5f : 1.0f));
    g.strokePath(curve, juce::PathStrokeType(metrics.getLineWidth()));

    curve.lineTo(w, h);
    curve.lineTo(0.0f, h);
    curve.closeSubPath();
    const auto frame = getLocalBounds().toFloat();
    const auto frameColour = juce::Colours::white.withAlpha(isGrey ? 0.4f : 1.0f);
    g.setColour(frameColour);
    g.drawRect(frame, metrics.getRectLineWidth());

    juce::Graphics::ScopedSaveState clip(g);
    g.reduceClipRegion(curve);
    if (peakVisible != nullptr && *peakVisible)
    {
        const double f = peakFill(peak);
        if (f > 0.01)
        {
            g.setColour(mainColor.withAlpha(0.2f));
            g.fillRect(0.0f, 0.0f, static_cast<float>(f) * w, h);
        }
    }
    g.setColour(frameColour);
    g.drawRect(frame, metrics.getRectLineWidth());
}

void DoubleCompressorWindow::paint(juce::Graphics& g)
{
    drawDashedDiagonal(g, static_cast<float>(getWidth()), static_cast<float>(getHeight()),
                       juce::Colours::white.withAlpha(isGrey ? 0.4f : 1.0f), getMetrics());
    paintCurve(g);
}

void DoubleCompressorWindow::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || getHeight() <= 0)
        return;
    // Both thresholds in one undo step, each in one gesture, until the release.
    aboveThresholdParameter.beginEdit();
    belowThresholdParameter.beginEdit();
    mouseDownLevel = 1.0f - static_cast<float>(event.y) / static_cast<float>(getHeight());
    draggedParameters.clear();
    // Start positions are kept for the whole drag, and an unbound threshold is left out.
    for (auto* edit : {&aboveThresholdParameter, &belowThresholdParameter})
        if (edit->isBound())
            draggedParameters.push_back({edit, normalizeDbValue(edit->getPlainValue())});
}

void DoubleCompressorWindow::mouseDrag(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || draggedParameters.empty() || getHeight() <= 0)
        return;
    const float delta = (1.0f - static_cast<float>(event.y) / static_cast<float>(getHeight())) - mouseDownLevel;
    const bool bothBound = aboveThresholdParameter.isBound() && belowThresholdParameter.isBound();
    for (const auto& dragged : draggedParameters)
    {
        auto& edit = *dragged.parameter;
        // At a height of 200, dragging up 20 pixels is a delta of 0.1, or 6 dB. A threshold that
        // hits an end stops there while the other moves on, and dragging back restores the
        // distance because the start values are unchanged.
        edit.setPlainValue(ratioToDbValue(dragged.startValue + delta));
        if (!bothBound)
            continue;
        const float above = aboveThresholdParameter.getPlainValue();
        const float below = belowThresholdParameter.getPlainValue();
        // The order is restored after each single write. Moving -10 and -12 down by 6 dB first
        // sets the upper to -16 and pulls the lower along to -16; the lower's own turn then takes
        // it to -18.
        if (&edit == &aboveThresholdParameter && above < below)
            belowThresholdParameter.setPlainValue(above);
        else if (&edit == &belowThresholdParameter && below > above)
            aboveThresholdParameter.setPlainValue(below);
    }
}

void DoubleCompressorWindow::mouseUp(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    // An empty list makes mouseDrag return early until the next press fills it again.
    draggedParameters.clear();
    aboveThresholdParameter.endEdit();
    belowThresholdParameter.endEdit();
}
