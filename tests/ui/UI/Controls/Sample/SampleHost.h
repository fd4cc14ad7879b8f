#pragma once

// A host processor with the eight parameters a sample editor follows, their model parameters,
// and a recording owner of the editor.

#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "Parameters/Parameter.h"
#include "UI/Controls/Sample/SampleViewDelegate.h"
#include "ControlsTestSupport.h"

namespace quarzel::ui_test
{

class SampleHost : public TestProcessorBase
{
public:
    SampleHost();

    const juce::String getName() const override { return "SampleHost"; }

    juce::RangedAudioParameter& parameter(const juce::String& id) { return *state.getParameter(id); }
    float plain(const juce::String& id) { return state.getRawParameterValue(id)->load(); }
    // Sets a plain value as the host would, outside any gesture.
    void set(const juce::String& id, float value)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    }
    // Writes the values set so far into the state and forgets their undo history, so that a
    // test counts only the steps of the edits it makes.
    void settle()
    {
        state.copyState();
        undoManager.clearUndoHistory();
    }
    // The model parameters in the editor's order, and the display-only one it is built for.
    std::vector<Parameter*> linked();

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state;
    std::vector<std::unique_ptr<Parameter>> models;
    ParameterUI display{8, "SampleDisplay"};
};

struct RecordingSampleOwner : SampleViewDelegate
{
    bool isSampleAccepted(const juce::AudioFormatReader* reader) override
    {
        asked.push_back(reader == nullptr ? -1 : static_cast<int>(reader->lengthInSamples));
        return accept;
    }
    void onSampleLoaded(std::unique_ptr<juce::AudioFormatReader> reader) override { loaded.push_back(std::move(reader)); }
    void onCropRequested(float start, float end) override { crops.push_back({start, end}); }
    void onSampleRejected(const juce::File& file, const juce::String& reason) override
    {
        rejected.push_back({file, reason});
    }

    bool accept = true;
    // Length of each reader it was asked about, -1 for none.
    std::vector<int> asked;
    std::vector<std::unique_ptr<juce::AudioFormatReader>> loaded;
    std::vector<std::pair<float, float>> crops;
    std::vector<std::pair<juce::File, juce::String>> rejected;
};

} // namespace quarzel::ui_test
