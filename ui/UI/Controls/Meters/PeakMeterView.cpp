/*
 * Draws one or two level bars from atomic cells that another part writes. update() compares each
 * cell with the value it last saw and requests a repaint on a change; paint() then reads the cells
 * again, so a bar may show a newer value than the one that caused the repaint.
 */
#include "UI/Controls/Meters/PeakMeterView.h"

#include <cmath>

#include <juce_core/juce_core.h>

void PeakMeterView::update()
{
    bool changed = isStereo != lastStereo;
    lastStereo = isStereo;
    const int bars = isStereo ? 2 : 1;
    for (int i = 0; i < bars; ++i)
    {
        const auto* cell = values[static_cast<std::size_t>(i)];
        if (cell == nullptr)
            continue;
        const float v = cell->load(std::memory_order_relaxed);
        float& last = lastValues[static_cast<std::size_t>(i)];
        // NaN is tested apart because it never equals itself.
        if (v != last || std::isnan(v) || std::isnan(last))
        {
            last = v;
            changed = true;
        }
    }
    if (changed || isWaiting)
    {
        repaint();
        ++tickCount;
    }
}

void PeakMeterView::setIsWaiting(bool waiting)
{
    isWaiting = waiting;
    // Restarts the pulse at its brightest, alpha 0.6; it sinks to 0.2 and returns in about 393
    // ticks.
    tickCount = 0;
}

void PeakMeterView::paint(juce::Graphics& g)
{
    const int count = isStereo ? 2 : 1;
    for (int i = 0; i < count; ++i)
        updatePeak(g, i, count);
}

float PeakMeterView::levelFor(float v) const
{
    if (isDecibel)
        return static_cast<float>(juce::jlimit(0.0, 1.0, 1.5 * ((static_cast<double>(v) - 20.0) / -80.0 + 1.0)));
    return isSymmetric ? juce::jlimit(-1.0f, 1.0f, v) : juce::jlimit(0.0f, 1.0f, v);
}

void PeakMeterView::updatePeak(juce::Graphics& g, int index, int count)
{
    const int w = getWidth();
    const float h = static_cast<float>(getHeight());
    const float lw = getMetrics().getLineWidth();
    // Width 100, line width 1 and two bars give an area of 60, bars 29 wide and left edges at 20
    // and 51.
    const int area = (!isHorizontal && forceAdapt) ? static_cast<int>(0.6f * static_cast<float>(w)) : w;
    const float gap = 2.0f * lw;
    const float barWidth = (static_cast<float>(area) - static_cast<float>(count - 1) * gap) / static_cast<float>(count);
    const float x = static_cast<float>((w - area) / 2) + static_cast<float>(index) * (gap + barWidth);

    if (isWaiting)
        g.setColour(juce::Colours::white.withAlpha(
            0.2f + 0.2f * (std::cos(0.016f * static_cast<float>(tickCount)) + 1.0f)));
    else
        g.setColour(mainColor.withAlpha(0.15f));
    g.fillRect(x, 0.0f, barWidth, h);

    const auto* cell = values[static_cast<std::size_t>(index)];
    if (cell == nullptr)
        return;
    const float level = levelFor(cell->load(std::memory_order_relaxed));
    // NaN passes through the limits, so only the background is drawn.
    if (std::isnan(level))
        return;
    g.setColour(isGrey ? mainColor.withAlpha(0.4f) : mainColor);
    if (isHorizontal)
        g.fillRect(x, 0.0f, barWidth * level, h);
    else if (isSymmetric)
    {
        // Grows from the middle: at height 100, level 0.5 fills 25 to 50 and -0.5 fills 50 to 75.
        const float half = 0.5f * h;
        if (level > 0.0f)
            g.fillRect(x, half - half * level, barWidth, half * level);
        else
            g.fillRect(x, half, barWidth, half * std::abs(level));
    }
    else if (isUp)
        g.fillRect(x, h * level, barWidth, h * (1.0f - level));
    else
        g.fillRect(x, 0.0f, barWidth, h * level);
}
