/*
 * Paints a band as two threshold regions with a level meter between them and lets the mouse move
 * the thresholds. One rule, pick, decides from the pointer's level which threshold is meant, both
 * for the hover highlight and for a press. mouseDown fixes that choice and the start positions,
 * mouseDrag applies the distance moved since then, and mouseUp ends the edits. Painting reads the
 * thresholds straight from the bound parameters and the state flags through pointers, so the flags
 * must outlive the view and a change to them shows only after a repaint.
 */
#include "UI/Controls/Compressor/MultibandCompressorBandView.h"

#include <algorithm>
#include <cmath>

MultibandCompressorBandView::MultibandCompressorBandView(const bool* levelGreyedFlag, const bool* thresholdsGreyedFlag,
                                                         const bool* thresholdsShownFlag, const bool* visibilityFlags,
                                                         const bool* ratioLinesFlag)
    : upperRegionColour(mainColor.darker(0.4f)), lowerRegionColour(mainColor.brighter(0.4f)),
      levelGreyed(levelGreyedFlag), thresholdsShown(thresholdsShownFlag), visibility(visibilityFlags),
      thresholdsGreyed(thresholdsGreyedFlag), ratioLines(ratioLinesFlag)
{
}

float MultibandCompressorBandView::normalizeDbValue(float value) const
{
    return std::clamp((value + levelRange) / levelRange, 0.0f, 1.0f);
}

float MultibandCompressorBandView::ratioToDbValue(float position) const
{
    return std::clamp(position * levelRange - levelRange, -levelRange, 0.0f);
}

float MultibandCompressorBandView::dbAt(float y) const
{
    const float h = static_cast<float>(getHeight());
    // The top edge is 0 dB and the bottom edge -levelRange. A view without height also reads as
    // the bottom, which avoids dividing by zero.
    return h > 0.0f ? ratioToDbValue(1.0f - y / h) : -levelRange;
}

void MultibandCompressorBandView::pick(float d, bool& upper, bool& lower) const
{
    const float up = upperThreshold.getPlainValue();
    const float low = lowerThreshold.getPlainValue();
    // With thresholds at -10 and -30, a level of -12 picks the upper, -28 the lower and -20 both,
    // so the middle moves the pair. The upper is tested first and wins where the 3 dB zones
    // overlap: with -20 and -22, a level of -21 picks the upper. At least one is always picked.
    upper = d >= up - 3.0f;
    lower = !upper && d <= low + 3.0f;
    if (!upper && !lower)
        upper = lower = true;
}

void MultibandCompressorBandView::mouseMove(const juce::MouseEvent& event)
{
    bool upper = false, lower = false;
    pick(dbAt(static_cast<float>(event.y)), upper, lower);
    // Mouse moves come in quickly, so the view repaints only when the choice changes.
    if (upper != upperHover || lower != lowerHover)
    {
        upperHover = upper;
        lowerHover = lower;
        repaint();
    }
}

void MultibandCompressorBandView::mouseExit(const juce::MouseEvent&)
{
    if (!upperHover && !lowerHover)
        return;
    upperHover = lowerHover = false;
    repaint();
}

void MultibandCompressorBandView::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || getHeight() <= 0)
        return;
    // Either threshold may move (the other one follows past it): both in one undo step.
    upperThreshold.beginEdit();
    lowerThreshold.beginEdit();
    mouseDownLevel = 1.0f - static_cast<float>(event.y) / static_cast<float>(getHeight());
    bool upper = false, lower = false;
    // The choice is made once per press; a drag that crosses the other threshold does not switch
    // to it.
    pick(dbAt(static_cast<float>(event.y)), upper, lower);
    draggedParameters.clear();
    if (upper && upperThreshold.isBound())
        draggedParameters.push_back({&upperThreshold, normalizeDbValue(upperThreshold.getPlainValue())});
    if (lower && lowerThreshold.isBound())
        draggedParameters.push_back({&lowerThreshold, normalizeDbValue(lowerThreshold.getPlainValue())});
}

void MultibandCompressorBandView::mouseDrag(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || draggedParameters.empty() || getHeight() <= 0)
        return;
    const float level = 1.0f - static_cast<float>(event.y) / static_cast<float>(getHeight());
    bool upperSet = false, lowerSet = false;
    for (const auto& dragged : draggedParameters)
    {
        // Counted from the press and the start value, not from the previous event, so overshooting
        // an end and coming back leaves no offset.
        dragged.parameter->setPlainValue(ratioToDbValue(level - mouseDownLevel + dragged.startValue));
        (dragged.parameter == &upperThreshold ? upperSet : lowerSet) = true;
    }
    if (!upperThreshold.isBound() || !lowerThreshold.isBound())
        return;
    const float upper = upperThreshold.getPlainValue();
    const float lower = lowerThreshold.getPlainValue();
    // The order is checked after all writes, and the threshold that was not dragged gives way.
    // Dragging only the lower from -30 to -8 with the upper at -10 pushes the upper to -8. It
    // stays there when the lower is dragged back, since no start value was kept for it.
    if (upperSet && upper < lower)
        lowerThreshold.setPlainValue(upper);
    else if (lowerSet && lower > upper)
        upperThreshold.setPlainValue(lower);
}

void MultibandCompressorBandView::mouseUp(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    draggedParameters.clear();
    upperThreshold.endEdit();
    lowerThreshold.endEdit();
}

void MultibandCompressorBandView::paintRatioLines(juce::Graphics& g, float threshold, float span, float direction,
                                                  float ratio, float alphaScale) const
{
    // A ratio of 0 or less (or none) has no lines.
    if (!(ratio > 0.0f) || !std::isfinite(ratio))
        return;
    const float w = static_cast<float>(getWidth());
    const float width = 0.5f * getMetrics().getRectLineWidth();
    for (int k = 1; k <= static_cast<int>(ratioLineCount); ++k)
    {
        // Lines sit at multiples of span / ratio from the threshold and fade with k. For a
        // threshold at y = 40, span 40, direction -1 and ratio 4 they fall at 30, 20 and 10, with
        // alpha 0.8, 0.4 and 0.27 at a scale of 0.8. Lines with k above the ratio land past the
        // edge and are not seen.
        const float y = threshold + direction * static_cast<float>(k) * span / ratio;
        g.setColour(Varnik::white.withAlpha(alphaScale / static_cast<float>(k)));
        g.drawLine(0.0f, y, w, y, width);
    }
}

void MultibandCompressorBandView::paint(juce::Graphics& g)
{
    const auto& metrics = getMetrics();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float lw = metrics.getLineWidth();
    const bool greyThresholds = thresholdsGreyed != nullptr && *thresholdsGreyed;
    const float alpha = greyThresholds ? greyedRegionAlpha : regionAlpha;
    // A null pointer here means shown, whereas a null grey or ratio-line flag counts as off.
    const bool shown = thresholdsShown == nullptr || *thresholdsShown;
    const bool withRatioLines = ratioLines != nullptr && *ratioLines;
    const float ratioAlpha = greyThresholds ? 0.4f : 0.8f;
    const auto lineColour = juce::Colours::white.withAlpha(isGrey ? 0.5f : 1.0f);

    if (shown && (visibility == nullptr || visibility[0]))
    {
        // A normalised threshold of 0.75 in a view 200 high puts the line at y = 50, and the
        // region fills all above it. That distance to the top is also the span for the ratio
        // lines.
        const float yU = h * (1.0f - normalizeDbValue(upperThreshold.getPlainValue()));
        g.setColour(upperRegionColour.withAlpha(alpha));
        g.fillRect(0.0f, 0.0f, w, yU);
        g.setColour(lineColour);
        g.drawLine(0.0f, yU, w, yU, upperHover && !isGrey ? 2.0f * lw : lw);
        if (withRatioLines && upperRatio.isBound())
            paintRatioLines(g, yU, yU, -1.0f, upperRatio.getPlainValue(), ratioAlpha);
    }
    if (shown && (visibility == nullptr || visibility[1]))
    {
        const float n = normalizeDbValue(lowerThreshold.getPlainValue());
        const float yL = h * (1.0f - n);
        g.setColour(lowerRegionColour.withAlpha(alpha));
        g.fillRect(0.0f, yL, w, h * n);
        g.setColour(lineColour);
        g.drawLine(0.0f, yL, w, yL, lowerHover && !isGrey ? 2.0f * lw : lw);
        if (withRatioLines && lowerRatio.isBound())
            paintRatioLines(g, yL, h - yL, 1.0f, lowerRatio.getPlainValue(), ratioAlpha);
    }
    if (!isGrey)
    {
        // The meter is left out entirely when the view is grey; a muted band keeps it in weaker
        // colours.
        const bool greyLevel = levelGreyed != nullptr && *levelGreyed;
        const float bw = 8.0f * lw;
        const float bar = normalizeDbValue(levels[1]);
        g.setColour(greyLevel ? greyedLevelColour : levelColour);
        g.fillRect((w - bw) * 0.5f, h * (1.0f - bar), bw, h * bar);
        g.setColour(Varnik::orange.withAlpha(greyLevel ? 0.5f : 1.0f));
        // The first level is a thin mark hanging down from its position, on top of the bar for the
        // second. At the bottom of the range it starts at y = h and so falls outside the view.
        g.fillRect((w - bw) * 0.5f, h * (1.0f - normalizeDbValue(levels[0])), bw, 2.0f * lw);
    }
    // Drawn last so that the regions and the meter do not cover the frame.
    g.setColour(juce::Colours::white);
    g.drawRect(getLocalBounds().toFloat(), metrics.getRectLineWidth());
}
