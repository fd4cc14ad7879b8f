/*
 * Holds the latest snapshot of playback positions and paints it. Each update replaces both lists
 * whole, so nothing carries over from one to the next. Horizontal positions are fractions of the
 * view's width.
 */
#include "UI/Controls/Sample/SampleReadHeadsView.h"

#include <algorithm>
#include <cmath>

SampleReadHeadsView::SampleReadHeadsView()
{
    setInterceptsMouseClicks(false, true);
}

void SampleReadHeadsView::updateReadHeads(std::vector<Sampler::ReadPosition> newReadPositions,
                                          std::vector<GranularSampler::GrainPosition> newGrainPositions)
{
    // Saves repaints while nothing plays. The first empty update after a filled one still gets
    // through and wipes the last marks.
    if (readPositions.empty() && grainPositions.empty() && newReadPositions.empty() && newGrainPositions.empty())
        return;
    readPositions = std::move(newReadPositions);
    grainPositions = std::move(newGrainPositions);
    repaint();
}

void SampleReadHeadsView::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float lineWidth = getMetrics().getLineWidth();

    for (const auto& read : readPositions)
    {
        // Clamping would not catch a NaN, so such entries are skipped.
        if (!std::isfinite(read.position) || !std::isfinite(read.level))
            continue;
        const float x = w * read.position;
        g.setColour(juce::Colours::white.withAlpha(std::clamp(read.level, 0.0f, 1.0f)));
        g.drawLine(x, 0.0f, x, h, 1.5f * lineWidth);
    }

    // No rows without channels.
    if (lanesCount == 0)
        return;
    // Divided as integers, so rows are whole pixels: a height of 101 with two lanes gives 50.
    const float row = static_cast<float>(static_cast<std::uint64_t>(getHeight()) / lanesCount);
    const float diameter = 10.0f * lineWidth;
    for (const auto& grain : grainPositions)
    {
        if (!std::isfinite(grain.position) || !std::isfinite(grain.offset) || !std::isfinite(grain.level))
            continue;
        const float x = w * grain.position;
        // An offset of 1 moves the dot 0.4 rows from its row's centre. With rows of 100, lane 1 is
        // centred at 150 and offsets of -1 and 1 land at 110 and 190.
        const float y = (static_cast<float>(grain.lane) + 0.5f) * row + row * grain.offset * 0.4f;
        g.setColour(juce::Colours::white.withAlpha(std::clamp(grain.level, 0.0f, 1.0f)));
        g.fillEllipse(x - 0.5f * diameter, y - 0.5f * diameter, diameter, diameter);
    }
}
