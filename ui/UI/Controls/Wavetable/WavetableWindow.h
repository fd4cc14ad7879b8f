#pragma once

#include <atomic>
#include <cstdint>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/Varnik.h"
#include "UI/Controls/Wavetable/TablePositionDrag.h"

// The drawing area of the wavetable display: the owner's table of 400-sample frames, flat (the
// frame at the current position only) or as a stack of up to six frames receding in depth with
// the current one in white. Dragging sets the table position (vertically, 0..100) and the second
// parameter (horizontally, -100..100) as one undo step. The owner's data and the live values are
// read on the editor's tick; the outlines are cached and rebuilt only after a change.
class WavetableWindow : public juce::Component
{
public:
    WavetableWindow() { addMouseListener(&positionDrag, false); }
    ~WavetableWindow() override { removeMouseListener(&positionDrag); }

    // Editor tick; nothing until the owner gave its table.
    void update();
    void setVisualisationMode(bool stacked);
    // Binds the edits of the two parameters (by host id; an empty id binds nothing).
    void bindParameters(juce::AudioProcessorValueTreeState& state, const juce::String& verticalId,
                        const juce::String& horizontalId);
    // Appends the frame at `position` to `path`.
    void addWaveToPath(float position, juce::Path& path) const;

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::AudioProcessorValueTreeState* treeState = nullptr;
    juce::Colour mainColour = Varnik::blue;
    juce::RangedAudioParameter* verticalParameter = nullptr;
    juce::RangedAudioParameter* horizontalParameter = nullptr;
    const std::atomic<float>* positionSource = nullptr;
    const std::atomic<float>* secondSource = nullptr;
    float* tableData = nullptr;
    int* framesCountSource = nullptr;
    bool* dataChanged = nullptr;
    std::uint64_t samplesPerFrame = 400;
    std::uint64_t maxFramesDrawn = 6;
    std::uint64_t framesCount = 2;
    std::uint64_t framesDrawn = 2;
    juce::Path stackPath;
    juce::Path currentPath;
    float lastPosition = 0.0f;
    float lastSecond = 0.0f;
    bool is3D = true;

private:
    TablePositionDrag positionDrag;
};
