#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "Instrument/InstrumentDSPKernel.h"
#include "KivoPolySynth.h"
#include "Parameters/ParameterBufferList.h"
#include "ProcessBlock/Analysis/PeakMeter.h"
#include "ProcessBlock/Mix/Gain.h"
#include "Stages/ArpStage.h"

// The instrument's kernel: owns the arpeggiator stage, the voice manager with its voice, the
// output meter and the output volume, and runs the render loop that ties them together. Stepped
// parameters reach the engine through updateParameter, MIDI state through the hooks; both run on
// the audio thread at the start of a render call (the frame hands them over).
class KivoDSPKernel : public InstrumentDSPKernel
{
public:
    // Builds the complete engine: arpeggiator stage over five play modes, meter, volume, the
    // product parameter list (allocated, destinations bound), the voice manager with one voice,
    // the per-voice buffers of the modulated parameters, the arpeggiator's parameter map, and
    // every parameter at its default.
    KivoDSPKernel();
    ~KivoDSPKernel() override;

    void clear() override;
    float getFineTunedRandomize(const std::map<int, float>& drawn, int index, float value) override;
    void setup() override;
    void process(unsigned long frames, unsigned long offset, long third) override;
    void updateParameter(unsigned long index, float value) override;
    void updatePitchBendState() override;
    void updateChannelPitchBendState() override;
    void updateMPETimbreState() override;
    void updateChannelPressureState() override;
    void updateModWheelState() override;
    void checkNotesStateUpdate() override;
    // All sound off: the output fades to silence over soundOffSeconds, then the voices and the
    // arpeggiator start afresh. A fade under way runs on.
    void allSoundOff() override;

    static constexpr double soundOffSeconds = 0.005;

    // The parameters that modulation routes can target: each gets a per-voice buffer and has its
    // modulated value published for the interface.
    static const std::vector<ParameterElement> modulatedParameters;

    int voiceChannelCount = 1;
    ParameterBufferList parameterBuffers;
    std::unique_ptr<ArpStage> arpStage;
    std::unique_ptr<KivoPolySynth> synth;
    std::unique_ptr<PeakMeter> peakMeter;
    std::unique_ptr<Gain> volume;
    bool isSetUp = false;
    bool allKeysReleased = true;

private:
    // The all-sound-off fade over the first frames of out; resets the engine when it ends.
    void fadeForSoundOff(float* out, unsigned long frames);
    void resetAfterSoundOff();

    unsigned long soundOffFrames = 1;
    unsigned long soundOffLeft = 0;
    // Renders into this when the host gave no output channel, so the engine still moves on.
    std::vector<float> spareOutput;
    // The volume (dB) of the last call that held it still, and its linear factor.
    float heldVolume = NAN;
    float heldVolumeFactor = 1.0f;
};

// The engine side of the plug-in factory: a fully built kernel, every parameter at its default.
KivoDSPKernel* createKivoDSPKernel();
