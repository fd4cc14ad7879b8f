#pragma once

#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "LookAndFeel/Varnik.h"
#include "UI/Controls/CurveSequencer/CurveSequencerStepDelegate.h"
#include "UI/Controls/CurveSequencer/CurveSequencerStepFooter.h"

class Parameter;

// One step of the curve sequencer: its value drawn as a curve segment over a gradient fill, a
// range bar at the value, the playhead when it passes, and the curve-mode footer below. The
// step listens to its value and curve-mode parameters; the tick repaints what they changed.
class CurveSequencerStep : public juce::Component, public juce::AudioProcessorValueTreeState::Listener
{
public:
    // `curveParameter` may be null: the step then has no mode of its own and draws Hold.
    CurveSequencerStep(int index, Parameter* valueParameter, Parameter* curveParameter, float stepHeightRatio,
                       CurveSequencerStepDelegate* delegate);
    ~CurveSequencerStep() override;

    void attach(juce::AudioProcessorValueTreeState& state);
    // Any thread: stores the value or mode and asks the tick for an update.
    void parameterChanged(const juce::String& id, float value) override;
    // Editor tick, through the container.
    void update();

    // Position 0..1 of the step's range; writes the value parameter.
    void setValue(float position);
    // Writes the curve-mode parameter.
    void setCurve(int mode);
    void setRange(float r);
    void setColor(juce::Colour c);
    void setIsGrey(bool grey);
    void setReferenceValue(float floor);
    void setStepHeightRatio(float ratio);
    // Maps the stored value into the new parameter range.
    void setStepsRange(float minimum, float maximum);
    void blinkStep(float length);
    void setPlayhead(float position, float value);

    // The grid's press opens one gesture per parameter it writes; its release closes them.
    void beginGesture() { gestureOpen = true; }
    void endGesture();

    void paint(juce::Graphics& g) override;
    void resized() override;

    float getValue() const { return value.load(std::memory_order_relaxed); }
    int getCurveMode() const { return curveMode.load(std::memory_order_relaxed); }
    Parameter* getValueParameter() const { return valueParameter; }
    Parameter* getCurveParameter() const { return curveParameter; }
    juce::RangedAudioParameter* getValueHostParameter() const { return valueHost; }
    juce::RangedAudioParameter* getCurveHostParameter() const { return curveHost; }
    CurveSequencerStepFooter& getFooter() { return footer; }

    // Heights (0 bottom, 1 top) where the segment starts and ends.
    static std::pair<float, float> segmentEnds(int mode, float value, float nextValue);

    float stepHeightRatio = 0.88f;
    CurveSequencerStepDelegate* delegate = nullptr;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    float referenceValue = 0.0f;
    float range = 0.0f;
    float nextValue = 0.5f;
    float rangeMin = 0.0f;
    float rangeMax = 1.0f;
    float playheadPosition = -1.0f;
    float playheadValue = -1.0f;
    int index = 0;
    bool isGrey = false;
    juce::Colour colour = Varnik::blue;
    bool isBlinking = false;
    int blinkFrame = 0;
    float blinkAlpha = 0.0f;
    float blinkLength = 0.0f;

private:
    struct HostWrite
    {
        juce::RangedAudioParameter* host = nullptr;
        bool inGesture = false;
    };

    float normalise(float plain) const;
    void write(HostWrite& target, float plain);
    void markForUpdate() { needsUpdate.store(true, std::memory_order_release); }

    Parameter* valueParameter = nullptr;
    Parameter* curveParameter = nullptr;
    juce::RangedAudioParameter* valueHost = nullptr;
    juce::RangedAudioParameter* curveHost = nullptr;
    HostWrite valueWrite;
    HostWrite curveWrite;
    bool gestureOpen = false;
    CurveSequencerStepFooter footer;
    std::atomic<float> value{0.5f};
    std::atomic<int> curveMode{CurveSequencerStepFooter::Hold};
    std::atomic<bool> needsUpdate{false};
};
