/*
 * Reduces the visible part of one channel to a fixed number of columns and draws them as a cached
 * path. Setters that change which samples are seen recompute the columns at once, while the path
 * is rebuilt only in the next paint, guarded by pathDirty. needsRepaint gathers changes until
 * update asks for one repaint per tick. Close up, the columns hold single interpolated values and
 * only maxValues is used; further out, maxValues and minValues form a filled outline.
 */
#include "UI/Controls/Sample/SampleWaveform.h"

#include <algorithm>
#include <cmath>

#include "Math/SignalProcessing.h"

SampleWaveform::SampleWaveform()
    : columnPositions(columnsCount, 0.0f), maxValues(columnsCount, 0.0f), minValues(columnsCount, 0.0f)
{
    setInterceptsMouseClicks(false, true);
}

// With no data or a zero count the columns keep their earlier contents, because computeColumns
// returns before writing.
void SampleWaveform::updateSampleBuf(float* data, unsigned long count)
{
    sampleData = data;
    sampleCount = count;
    computeColumns();
    needsRepaint = pathDirty = true;
}

void SampleWaveform::updateWindow(float newWindowStart, float newWindowEnd)
{
    windowStart = newWindowStart;
    windowEnd = newWindowEnd;
    computeColumns();
    needsRepaint = pathDirty = true;
}

void SampleWaveform::setReverse(bool shouldReverse)
{
    reverse = shouldReverse;
    computeColumns();
    needsRepaint = pathDirty = true;
}

// Scales only the drawing, so the columns need no new reduction.
void SampleWaveform::setAmplitudeFactor(float factor)
{
    amplitudeFactor = factor;
    needsRepaint = pathDirty = true;
}

// Affects just the clip region in paint, so the cached path stays valid.
void SampleWaveform::setStart(float position)
{
    start = position;
    needsRepaint = true;
}

void SampleWaveform::setEnd(float position)
{
    end = position;
    needsRepaint = true;
}

void SampleWaveform::update()
{
    if (!needsRepaint)
        return;
    repaint();
    needsRepaint = false;
}

void SampleWaveform::resized()
{
    // The path is stored in pixels and no longer fits after a size change.
    pathDirty = true;
    repaint();
}

// Spreads the columns over the window. With 80000 samples and a window of 0.25 to 0.75, each
// column covers 50 samples and positions start at 20000; reversed, they start at 60000 and step by
// -50.
void SampleWaveform::computeColumns()
{
    if (sampleData == nullptr || sampleCount == 0)
        return;
    const auto n = static_cast<float>(sampleCount);
    const auto c = static_cast<unsigned long>(columnsCount);
    const float perColumn = (windowEnd - windowStart) * n / static_cast<float>(columnsCount);
    if (reverse)
        SignalProcessing::ramp((1.0f - windowStart) * n, -perColumn, columnPositions.data(), c);
    else
        SignalProcessing::ramp(windowStart * n, perColumn, columnPositions.data(), c);

    // Written as a negation so that a NaN step also lands here instead of in the integer
    // arithmetic below. minValues is left stale, and paint does not read it in this case.
    if (!(perColumn >= 2.0f))
    {
        interpolated = true;
        SignalProcessing::tableRead(columnPositions.data(), sampleData, static_cast<unsigned long>(sampleCount),
                                    maxValues.data(), c);
        return;
    }

    interpolated = false;
    const auto span = static_cast<std::int64_t>(perColumn);
    const auto total = static_cast<std::int64_t>(sampleCount);
    for (std::size_t i = 0; i < columnsCount; ++i)
    {
        const float position = columnPositions[i];
        // Positions far outside the buffer are only clamped, never indexed.
        const auto p = std::isfinite(position)
                           ? static_cast<std::int64_t>(std::floor(std::clamp(position, -1.0f, n + 1.0f)))
                           : std::int64_t{0};
        // Reading backwards a column covers the samples just below its position.
        const std::int64_t first = std::clamp<std::int64_t>(reverse ? p - span : p, 0, total);
        const std::int64_t last = std::clamp<std::int64_t>(reverse ? p : p + span, 0, total);
        // Both ends are clamped to the buffer and first never exceeds last, so the unsigned count
        // cannot wrap. It is zero for a column wholly outside.
        const auto count = static_cast<unsigned long>(last - first);
        SignalProcessing::max(sampleData + first, &maxValues[i], count);
        SignalProcessing::min(sampleData + first, &minValues[i], count);
    }
}

void SampleWaveform::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float mid = h * 0.5f;
    const float lineWidth = getMetrics().getLineWidth();

    if (pathDirty)
    {
        pathDirty = false;
        path.clear();
        const float a = h * 0.5f * amplitudeFactor;
        // The component spans the whole zoomed sample, so columns are placed inside it: at width
        // 1600 and a window of 0.25 to 0.75 they start at x 400, 1 pixel apart.
        const float dx = (windowEnd - windowStart) * w / static_cast<float>(columnsCount);
        const float x0 = windowStart * w;
        path.startNewSubPath(x0, mid - maxValues[0] * a);
        for (std::size_t i = 1; i < columnsCount; ++i)
            path.lineTo(x0 + static_cast<float>(i) * dx, mid - maxValues[i] * a);
        if (!interpolated)
        {
            // Returns along the minima from right to left to close the outline. The test before
            // the decrement lets the unsigned index reach 0 and stop.
            for (std::size_t i = columnsCount; i-- > 0;)
                path.lineTo(x0 + static_cast<float>(i) * dx, mid - minValues[i] * a);
            path.closeSubPath();
        }
    }

    const juce::PathStrokeType stroke(lineWidth);
    g.setColour(juce::Colours::darkgrey);
    if (!interpolated)
        g.fillPath(path);
    g.strokePath(path, stroke);

    // The grey pass above covers the whole path; this clip limits the coloured pass to the marked
    // stretch. An end before the start gives width 0 and no highlight.
    g.reduceClipRegion(static_cast<int>(w * start), 0, static_cast<int>(w * std::max(end - start, 0.0f)),
                       getHeight());
    juce::ColourGradient gradient(Varnik::blue, 0.0f, mid - 0.2f * h, Varnik::blue, 0.0f, mid + 0.2f * h, false);
    gradient.addColour(0.5, Varnik::white);
    g.setGradientFill(gradient);
    if (!interpolated)
        g.fillPath(path);
    g.strokePath(path, stroke);
}
