#pragma once

#include <atomic>
#include <cstdint>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/Varnik.h"
#include "UI/Controls/Wavetable/TablePositionDrag.h"

// The drawing area of the table waveshaper display: the owner's transfer curves of 400 points,
// flat over a grid (the curve at the current position only) or as a stack of up to five curves
// with the current one in white. Dragging sets the table position (vertically, 0..100) and the
// second parameter (horizontally, -100..100) as one undo step. The owner's data, flags and the
// live values are read on the editor's tick; the drawings are cached paths.
class TableWaveshaperWindow : public juce::Component
{
public:
    TableWaveshaperWindow() { addMouseListener(&positionDrag, false); }
    ~TableWaveshaperWindow() override { removeMouseListener(&positionDrag); }

    // Editor tick; nothing until the owner gave its tables.
    void update();
    void setVisualisationMode(bool stacked);
    // Binds the edits of the two parameters (by host id; an empty id binds nothing).
    void bindParameters(juce::AudioProcessorValueTreeState& state, const juce::String& verticalId,
                        const juce::String& horizontalId);
    // Appends the curve at table position `position` to `path`.
    void addWaveToPath(float position, juce::Path& path) const;
    void addCurrentWaveToPath(float position, juce::Path& path) const { addWaveToPath(position, path); }

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::AudioProcessorValueTreeState* treeState = nullptr;
    juce::Colour colour = Varnik::blue;
    juce::RangedAudioParameter* verticalParameter = nullptr;
    juce::RangedAudioParameter* horizontalParameter = nullptr;
    const std::atomic<float>* positionSource = nullptr;
    const std::atomic<float>* valueSource = nullptr;
    float* tables = nullptr;
    int* tableCountSource = nullptr;
    bool* tablesChanged = nullptr;
    bool* redrawRequest = nullptr;
    juce::Path gridPath;
    juce::Point<float> centre;
    float quarters[4] = {};
    std::uint64_t pointsPerTable = 400;
    std::uint64_t maxDrawnTables = 5;
    std::uint64_t tableCount = 2;
    std::uint64_t drawnTables = 2;
    juce::Path tablesPath;
    juce::Path currentCurvePath;
    float lastPosition = 0.0f;
    float lastValue = 0.0f;
    bool stackedView = false;

private:
    TablePositionDrag positionDrag;
};
