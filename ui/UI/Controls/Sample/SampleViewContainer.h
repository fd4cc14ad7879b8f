#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/Sample/SampleView.h"
#include "UI/Controls/UIContainer.h"

class Parameter;
class ParameterUI;

// The sample editor control: shows a sample the owner decoded, with start, end and loop-start
// markers the user drags, the loop region, reverse and level, and the owner's read heads. It
// follows eight linked parameters (reverse, level in dB, start, end and loop start in percent,
// mode, loop switch, crossfade in percent) and writes the three marker positions. Files are
// opened through a chooser or by dropping them on the display and handed to the owner.
class SampleViewContainer : public UIContainer,
                            public SampleControlViewDelegate,
                            public juce::AudioProcessorValueTreeState::Listener
{
public:
    enum Role
    {
        reverseRole = 0,
        levelRole,
        startRole,
        endRole,
        loopStartRole,
        modeRole,
        loopRole,
        crossfadeRole,
        rolesCount
    };

    SampleViewContainer(ParameterUI* parameter, std::vector<Parameter*> parameters, std::string title);
    ~SampleViewContainer() override;

    void attach(juce::AudioProcessorValueTreeState& state) override;
    // Any thread: stores the converted value for the tick.
    void parameterChanged(const juce::String& id, float value) override;
    // Applies what the listener stored, then the view's tick.
    void update() override;
    void resized() override;

    // A host parameter's plain value as the view takes it.
    static float convertForView(int role, float value);

    void onStartValueChanged(float value) override;
    void onEndValueChanged(float value) override;
    void onLoopStartValueChanged(float value) override;
    void onMarkerDragStarted(int cursorId) override;
    void onMarkerDragEnded(int cursorId) override;

    // Opens the file chooser; a chosen file goes to onFileChosen.
    void loadSample();
    // The chooser's result: an empty file name (a cancelled chooser) does nothing.
    void onFileChosen(const juce::File& file);
    // Asks the owner to cut the sample to the markers, then moves them to 0 % and 100 %, as one
    // undo step. Nothing without an owner or before attach.
    void cropSample();

    void setDelegate(SampleViewDelegate* delegate) { sampleView->setDelegate(delegate); }
    void updateSampleBuf(float** channels, unsigned int channelCount, unsigned long sampleCount);
    void updateReadHeads(std::vector<Sampler::ReadPosition> readPositions,
                         std::vector<GranularSampler::GrainPosition> grainPositions);

    SampleView& getSampleView() { return *sampleView; }
    juce::FileChooser& getFileChooser() { return *fileChooser; }
    int getMode() const { return mode; }
    int getLoopOn() const { return loopOn; }
    float getCrossfadeFraction() const { return crossfadeFraction; }

private:
    // What the listener hands the tick for one linked parameter.
    struct ParameterUpdateState
    {
        int parameterIndex = -1;
        juce::String id;
        bool listening = false;
        PendingValue value;
    };

    void apply(int role, float value);
    void updateCrossfade();
    void detach();
    ParameterEdit* markerEdit(int cursorId);

    juce::AudioProcessorValueTreeState* treeState = nullptr;
    std::unique_ptr<SampleView> sampleView;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::array<ParameterUpdateState, rolesCount> updateStates;
    std::array<Parameter*, rolesCount> parameters{};
    ParameterEdit startEdit;
    ParameterEdit endEdit;
    ParameterEdit loopStartEdit;
    int mode = 0;
    int loopOn = 0;
    float crossfadeFraction = 0.0f;
};
