/*
 * Draws wavetable frames from two cached outlines, the stack and the current frame. An empty path
 * means out of date: update, resized and a mode change lead to clearing, and paint rebuilds
 * whatever it finds empty. update compares the live values with the last ones seen and repaints
 * only after a change, so an idle display costs little.
 */
#include "UI/Controls/Wavetable/WavetableWindow.h"

#include <algorithm>
#include <cmath>

#include "LookAndFeel/UIMetrics.h"
#include "UI/Controls/Wavetable/LiveValue.h"
#include "UI/Controls/Wavetable/TableOutline.h"

void WavetableWindow::update()
{
    if (tableData == nullptr)
        return;
    bool changed = false;
    if (dataChanged != nullptr && *dataChanged)
    {
        stackPath.clear();
        currentPath.clear();
        // The lower bound of 1 matters before the cast: a negative count would turn into a huge
        // unsigned one, and 0 would leave no frame to draw.
        framesCount = static_cast<std::uint64_t>(std::max(1, framesCountSource != nullptr ? *framesCountSource : 1));
        framesDrawn = std::min(framesCount, maxFramesDrawn);
        *dataChanged = false;
        changed = true;
    }
    if (positionSource != nullptr)
    {
        const float position = liveValue(positionSource);
        // liveValue turns NaN into 0; a NaN would differ from itself and force a rebuild on every
        // tick. The stack does not depend on the position and is kept.
        if (position != lastPosition)
        {
            currentPath.clear();
            lastPosition = position;
            changed = true;
        }
    }
    if (secondSource != nullptr)
    {
        const float second = liveValue(secondSource);
        if (second != lastSecond)
        {
            // Both outlines are read from the table again after the second parameter moves.
            stackPath.clear();
            currentPath.clear();
            lastSecond = second;
            changed = true;
        }
    }
    if (changed)
        repaint();
}

void WavetableWindow::setVisualisationMode(bool stacked)
{
    is3D = stacked;
    // Borrows the owner's flag so that the next update clears both outlines, whose shape depends
    // on the mode, and repaints.
    if (dataChanged != nullptr)
        *dataChanged = true;
}

void WavetableWindow::bindParameters(juce::AudioProcessorValueTreeState& state, const juce::String& verticalId,
                                     const juce::String& horizontalId)
{
    treeState = &state;
    positionDrag.bind(state, verticalId, horizontalId);
    // Valid only after the bind above; null where an id was empty or did not bind.
    verticalParameter = positionDrag.vertical;
    horizontalParameter = positionDrag.horizontal;
}

void WavetableWindow::addWaveToPath(float position, juce::Path& path) const
{
    // Sharing framesDrawn with the stack puts the current frame at a matching depth: with six
    // drawn, position 0.2 lies exactly on the second stack frame. With five stored frames,
    // position 0.3 falls at 1.2 and blends frames 1 and 2 as 0.8 and 0.2.
    const TableOutline::Layout layout{static_cast<float>(getWidth()), static_cast<float>(getHeight()), is3D,
                                      framesDrawn};
    TableOutline::addFrame(path, tableData, framesCount, samplesPerFrame, position, layout);
}

void WavetableWindow::paint(juce::Graphics& g)
{
    const auto& metrics = UIMetrics::of(this);
    const float lineWidth = metrics.getLineWidth();
    if (tableData != nullptr)
    {
        if (is3D)
        {
            if (stackPath.isEmpty())
                TableOutline::addStack(stackPath, tableData, framesCount, samplesPerFrame,
                                       {static_cast<float>(getWidth()), static_cast<float>(getHeight()), true,
                                        framesDrawn});
            g.setColour(mainColour);
            g.strokePath(stackPath, juce::PathStrokeType(lineWidth));
        }
        if (currentPath.isEmpty())
            addWaveToPath(lastPosition, currentPath);
        g.setColour(juce::Colours::white);
        g.strokePath(currentPath, juce::PathStrokeType(1.5f * lineWidth));
    }
    g.setColour(juce::Colours::white);
    g.drawRect(getLocalBounds().toFloat(), metrics.getRectLineWidth());
}

void WavetableWindow::resized()
{
    // The outlines are stored in pixels of the old size.
    stackPath.clear();
    currentPath.clear();
}
