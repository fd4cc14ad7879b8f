/*
 * Draws transfer curves from cached paths that are rebuilt only when empty. The update method
 * compares the owner's flags and live values with what it last saw, empties the paths that went
 * stale and asks for a repaint. The paint method fills the empty paths it needs and strokes them,
 * so clearing a path is how any change reaches the screen.
 */
#include "UI/Controls/Waveshaper/TableWaveshaperWindow.h"

#include <algorithm>
#include <cmath>

#include "LookAndFeel/UIMetrics.h"
#include "UI/Controls/Wavetable/LiveValue.h"
#include "UI/Controls/Wavetable/TableOutline.h"

void TableWaveshaperWindow::update()
{
    // Returning before the flags are read leaves them raised, so the first tick after the tables
    // arrive still sees them.
    if (tables == nullptr)
        return;
    bool changed = false;
    if (tablesChanged != nullptr && *tablesChanged)
    {
        tablesPath.clear();
        currentCurvePath.clear();
        // A null source, zero or a negative count becomes 1. A count of 12 gives tableCount 12 and
        // drawnTables 5, while 3 gives 3 and 3.
        tableCount = static_cast<std::uint64_t>(std::max(1, tableCountSource != nullptr ? *tableCountSource : 1));
        drawnTables = std::min(tableCount, maxDrawnTables);
        *tablesChanged = false;
        changed = true;
    }
    if (positionSource != nullptr)
    {
        const float position = liveValue(positionSource);
        if (position != lastPosition)
        {
            // The stack does not depend on the position, so only the white curve is dropped.
            currentCurvePath.clear();
            lastPosition = position;
            changed = true;
        }
    }
    const bool redraw = redrawRequest != nullptr && *redrawRequest;
    const bool valueChanged = valueSource != nullptr && liveValue(valueSource) != lastValue;
    if (valueChanged || redraw)
    {
        // Both paths go, so the next paint reads the points again from the owner's tables.
        tablesPath.clear();
        currentCurvePath.clear();
        if (valueChanged)
            lastValue = liveValue(valueSource);
        if (redraw)
            *redrawRequest = false;
        changed = true;
    }
    if (changed)
        repaint();
}

void TableWaveshaperWindow::setVisualisationMode(bool stacked)
{
    // The cached paths were laid out for the previous mode. Raising the owner's flag makes the
    // next update drop them and repaint.
    stackedView = stacked;
    if (tablesChanged != nullptr)
        *tablesChanged = true;
}

void TableWaveshaperWindow::bindParameters(juce::AudioProcessorValueTreeState& state, const juce::String& verticalId,
                                           const juce::String& horizontalId)
{
    treeState = &state;
    positionDrag.bind(state, verticalId, horizontalId);
    verticalParameter = positionDrag.vertical;
    horizontalParameter = positionDrag.horizontal;
}

void TableWaveshaperWindow::addWaveToPath(float position, juce::Path& path) const
{
    const TableOutline::Layout layout{static_cast<float>(getWidth()), static_cast<float>(getHeight()), stackedView,
                                      drawnTables};
    TableOutline::addFrame(path, tables, tableCount, pointsPerTable, position, layout);
}

void TableWaveshaperWindow::paint(juce::Graphics& g)
{
    const auto& metrics = UIMetrics::of(this);
    const float lineWidth = metrics.getLineWidth();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    centre = {w / 2.0f, h / 2.0f};
    quarters[0] = w / 4.0f;
    quarters[1] = 3.0f * w / 4.0f;
    quarters[2] = h / 4.0f;
    quarters[3] = 3.0f * h / 4.0f;
    if (stackedView)
    {
        if (tablesPath.isEmpty())
            TableOutline::addStack(tablesPath, tables, tableCount, pointsPerTable, {w, h, true, drawnTables});
        g.setColour(colour);
        g.strokePath(tablesPath, juce::PathStrokeType(lineWidth));
    }
    else
    {
        if (gridPath.isEmpty())
        {
            // With zero thickness each segment collapses to a line, and the stroke below gives it
            // its width.
            gridPath.addLineSegment({centre.x, 0.0f, centre.x, h}, 0.0f);
            gridPath.addLineSegment({0.0f, centre.y, w, centre.y}, 0.0f);
            for (const float x : {quarters[0], quarters[1]})
                gridPath.addLineSegment({x, 0.0f, x, h}, 0.0f);
            for (const float y : {quarters[2], quarters[3]})
                gridPath.addLineSegment({0.0f, y, w, y}, 0.0f);
        }
        g.setColour(juce::Colours::grey);
        g.strokePath(gridPath, juce::PathStrokeType(0.5f * lineWidth));
    }
    if (tables != nullptr)
    {
        // Built at the position update last stored, not at the live one, and drawn after the stack
        // so that it lies on top.
        if (currentCurvePath.isEmpty())
            addCurrentWaveToPath(lastPosition, currentCurvePath);
        g.setColour(juce::Colours::white);
        g.strokePath(currentCurvePath, juce::PathStrokeType(1.5f * lineWidth));
    }
    g.setColour(juce::Colours::white);
    g.drawRect(getLocalBounds().toFloat(), metrics.getRectLineWidth());
}

void TableWaveshaperWindow::resized()
{
    // The paths hold pixel coordinates, so a new size makes all three useless.
    gridPath.clear();
    tablesPath.clear();
    currentCurvePath.clear();
}
