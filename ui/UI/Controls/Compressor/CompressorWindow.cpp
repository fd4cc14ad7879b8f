/*
 * Joins a display path and an edit path that do not touch each other here. On the tick, update
 * copies the published feedback into the plain drawn fields, and paint builds the curve from those
 * fields. A drag writes only to the two host parameters, so the picture follows when the feedback
 * changes. mouseDown has to come first, as it opens the edits and stores the start positions that
 * mouseDrag adds its offsets to; mouseUp closes the edits.
 */
#include "UI/Controls/Compressor/CompressorWindow.h"

#include <algorithm>
#include <cmath>

namespace
{
// Normalised position of a host parameter's current value.
float normalisedValue(const ParameterEdit& edit)
{
    auto* p = edit.getHostParameter();
    return p != nullptr ? p->convertTo0to1(edit.getPlainValue()) : 0.0f;
}

void setNormalised(ParameterEdit& edit, float position)
{
    // The clamp is needed because a drag can run far past either end of the range. Without a host
    // parameter nothing is written.
    if (auto* p = edit.getHostParameter())
        edit.setPlainValue(p->convertFrom0to1(std::clamp(position, 0.0f, 1.0f)));
}
} // namespace

void drawDashedDiagonal(juce::Graphics& g, float w, float h, juce::Colour colour, const UIMetrics& metrics)
{
    juce::Path diagonal;
    diagonal.startNewSubPath(0.0f, h);
    diagonal.lineTo(w, 0.0f);
    const juce::PathStrokeType stroke(metrics.getRectLineWidth());
    const float dash = 5.0f * metrics.getLineWidth();
    const float dashes[] = {dash, dash};
    juce::Path dashed;
    stroke.createDashedStroke(dashed, diagonal, dashes, 2);
    g.setColour(colour);
    g.strokePath(dashed, stroke);
}

void CompressorWindow::update()
{
    if (sources[0] == nullptr)
        return;
    bool changed = false;
    // The order must match the Source enum, because one index picks both the atomic and the field
    // it fills.
    float* drawn[sourceCount] = {&threshold, &slope, &knee, &level, &gain};
    for (int i = 0; i < sourceCount; ++i)
    {
        const float value = sources[static_cast<std::size_t>(i)]->load(std::memory_order_relaxed);
        // A NaN never equals the drawn value, so it counts as a change.
        if (!(value == *drawn[i]))
        {
            *drawn[i] = value;
            changed = true;
        }
    }
    if (changed)
        repaint();
}

double CompressorWindow::levelFill(float value)
{
    // Values up to about 46.7 give 0 and values from 100 give 1; 80 gives 1 - 1.5 * (1 - 60 / 80)
    // = 0.625.
    const double l = static_cast<double>(value);
    return 1.0 - std::min(1.0, std::max(0.0, 1.5 * (1.0 - (l - 20.0) / 80.0)));
}

juce::Path CompressorWindow::makeCurve() const
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float t = (threshold + 60.0f) / 60.0f;
    const float k = knee / 60.0f;
    const float s = slope;
    const float lift = gain * h / 60.0f;
    juce::Path curve;
    curve.startNewSubPath(0.0f, h - lift);
    curve.lineTo((t - k) * w, (1.0f - (t - k)) * h - lift);
    // The knee reaches k to either side of the threshold. Its control point is the corner where
    // the two straight parts would meet, so the bend leaves and joins them without a kink.
    curve.quadraticTo(t * w, (1.0f - t) * h - lift, (t + k) * w, (1.0f - t - s * k) * h - lift);
    // With threshold -20, slope 0.25 and no gain this is 1/3 * 0.75 = 0.25 of the height from the
    // top, or -15 dB.
    curve.lineTo(w, (1.0f - t) * (1.0f - s) * h - lift);
    return curve;
}

void CompressorWindow::paintCurve(juce::Graphics& g)
{
    const auto& metrics = getMetrics();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const auto frame = getLocalBounds().toFloat();
    auto curve = makeCurve();
    g.setColour(mainColor);
    g.strokePath(curve, juce::PathStrokeType(metrics.getLineWidth()));

    curve.lineTo(w, h);
    curve.lineTo(0.0f, h);
    curve.closeSubPath();
    g.setColour(juce::Colours::white);
    g.drawRect(frame, metrics.getRectLineWidth());

    juce::Graphics::ScopedSaveState clip(g);
    g.reduceClipRegion(curve);
    const double fill = levelFill(level);
    if (fill > 0.01)
    {
        g.setColour(mainColor.withAlpha(0.2f));
        g.fillRect(0.0f, 0.0f, static_cast<float>(fill) * w, h);
    }
    g.setColour(juce::Colours::white);
    g.drawRect(frame, metrics.getRectLineWidth());
}

void CompressorWindow::paint(juce::Graphics& g)
{
    drawDashedDiagonal(g, static_cast<float>(getWidth()), static_cast<float>(getHeight()), juce::Colours::white,
                       getMetrics());
    paintCurve(g);
}

void CompressorWindow::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    // One undo step and one gesture per parameter, until the release.
    thresholdParameter.beginEdit();
    ratioParameter.beginEdit();
    mouseDownPosition = event.getPosition();
    thresholdStart = normalisedValue(thresholdParameter);
    ratioStart = normalisedValue(ratioParameter);
}

void CompressorWindow::mouseDrag(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || !(thresholdParameter.isEditing() || ratioParameter.isEditing()))
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float d = std::sqrt(w * w + h * h);
    if (d <= 0.0f)
        return;
    const auto position = event.getPosition();
    const float dx = static_cast<float>(position.x - mouseDownPosition.x);
    const float dy = static_cast<float>(position.y - mouseDownPosition.y);
    // Offsets count from the press, so moving back restores the start values. In a 100 by 100 view
    // d is 141.4: dx = 50, dy = -50 adds 0.5 to the threshold position, and dx = dy = 25 adds 0.5
    // to the ratio position.
    setNormalised(thresholdParameter, thresholdStart + 0.7071f * (dx - dy) / d);
    setNormalised(ratioParameter, ratioStart + 0.7071f * (dx + dy) / (0.5f * d));
}

void CompressorWindow::mouseUp(const juce::MouseEvent& event)
{
    // The modifiers of a JUCE mouseUp still name the released button, so a right click, which
    // opened no edit, closes none.
    if (event.mods.isRightButtonDown())
        return;
    thresholdParameter.endEdit();
    ratioParameter.endEdit();
}
