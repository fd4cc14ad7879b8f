#pragma once

#include <memory>
#include <vector>

#include "MonoSynth.h"
#include "Parameters/ModulationDestination.h"
#include "Parameters/ParameterBufferList.h"
#include "ProcessBlock/Filters/FilterStage.h"
#include "ProcessBlock/Mix/Gain.h"
#include "ProcessBlock/Modulation/ADSR.h"
#include "ProcessBlock/Modulation/ModulationHelper.h"
#include "ProcessBlock/Oscillators/Lfo.h"
#include "ProcessBlock/Oscillators/MultitimbralOscillator.h"
#include "ProcessBlock/Oscillators/OscillatorBank.h"

// The instrument's voice: oscillator 1 (triangle, saw, square with pulse width, noise, each with
// its own gain), oscillator 2 morphing from cosine to square, an FM oscillator phase-modulating
// either or both, up to seven unison copies of either or both, the amplitude envelope and, with
// the filter on, drive, tanh saturation and the filter stage. The voice manager computes its
// control signals (routings, envelopes, LFO, unison pitches, FM) before process runs.
class KivoMonoSynth : public MonoSynth
{
public:
    static constexpr unsigned long maximumUnisonVoices = 7;

    // Positions of the voice's destination lists in destinationGroups.
    enum DestinationGroupIndex : std::size_t
    {
        LfoDestinationGroup = 0,        // the base list
        EnvelopeDestinationGroup = 1,   // base list plus the LFO parameters
        ControllerDestinationGroup = 2  // mod wheel, pressure and slide: the same entries
    };

    KivoMonoSynth();
    ~KivoMonoSynth() override;

    void init(int channels, double sampleRate) override;
    void clear() override;
    bool isFinished() override;
    void process(float* output, unsigned long frames, unsigned long channelOffset) override;
    // Finds restartFrames and envelopeRestarts, once the amplitude envelope of the call is known.
    void findRestarts(unsigned long frames);
    // The oscillators of frames from .. from + length - 1, summed into mix.
    void renderOscillators(float* mix, unsigned long from, unsigned long length, unsigned long channelOffset);
    // Drive, saturation and the filter stage over the whole call.
    void runFilter(float* output, unsigned long frames, unsigned long channelOffset);
    void processContext(MusicalContextStruct context, TransportStateStruct transport, unsigned long offset) override;
    void updateRetrigger() override;
    bool checkIsComputing() override;
    void releaseNow() override;

    // The voice's copy of a parameter's buffer in this render call (carries the routings' work),
    // for reading.
    float* parameterBuffer(unsigned long index) const
    {
        return parameterBuffers != nullptr ? parameterBuffers->readBuffer(voiceIndex, index) : nullptr;
    }
    // The same buffer for a block that writes into it.
    float* writableParameterBuffer(unsigned long index) const
    {
        return parameterBuffers != nullptr ? parameterBuffers->getBuffer(voiceIndex, index) : nullptr;
    }

    std::unique_ptr<FilterStage> filterStage;
    std::unique_ptr<Lfo> lfo;
    float velocityAmpLevel = 0.0f;
    std::vector<float> ampVelocityBuffer;
    float velocityEnvelopeLevel = 0.0f;
    std::vector<float> envelopeVelocityBuffer;
    ModulationNode envelopeRoute1;
    ModulationNode envelopeRoute2;
    ModulationNode lfoRoute1;
    ModulationNode lfoRoute2;
    ModulationNode modWheelRoute1;
    ModulationNode slideRoute1;
    ModulationNode pressureRoute1;
    ModulationNode modWheelRoute2;
    ModulationNode slideRoute2;
    ModulationNode pressureRoute2;
    std::vector<float> lfoBuffer;
    int unisonTarget = 0;   // 0 both oscillators, 1 oscillator 1, 2 oscillator 2
    int fmDestination = 0;  // 0 both oscillators, 1 oscillator 1, 2 oscillator 2
    unsigned long unisonVoiceCount = 1;
    float unisonSpread = 0.5f; // semitones of the outermost pair at full detune
    std::unique_ptr<VarnikDSP::OscillatorBank> oscillator1;
    std::unique_ptr<VarnikDSP::MultitimbralOscillator> oscillator2;
    std::unique_ptr<Gain> oscillator2Gain;
    std::unique_ptr<VarnikDSP::MultitimbralOscillator> fmOscillator;
    std::unique_ptr<VarnikDSP::ADSR> ampEnvelope;
    std::unique_ptr<VarnikDSP::ADSR> modEnvelope;
    std::unique_ptr<Gain> drive;
    float* oscillator1Gains[4] = {nullptr, nullptr, nullptr, nullptr};
    // Set with the FM of this call: its amount is 0 throughout, so the FM output is silent and the
    // oscillators are rendered without phase modulation (adding zeros would not change a phase).
    bool fmSilent = false;
    std::vector<float> oscillator1Buffer;
    std::vector<float> oscillator2Buffer;
    std::vector<float> mixBuffer;
    std::vector<float> detuneBuffer;
    float* oscillator1Pitches[maximumUnisonVoices] = {};
    float* oscillator2Pitches[maximumUnisonVoices] = {};
    std::vector<float> fmPitchBuffer;
    float* fmBuffers[maximumUnisonVoices] = {};
    std::vector<float> ampEnvelopeBuffer;
    std::vector<float> modEnvelopeBuffer;
    std::vector<float> silentBuffer;
    bool mustCompute = false;
    // Frames of this call where a note starts on a silent amplitude envelope: the oscillators
    // restart there, wherever the render calls begin.
    std::vector<unsigned long> restartFrames;
    // Those of them that follow a closed gate: the note starts from cleared envelopes there, as it
    // would after the voice fell silent at the start of a call.
    std::vector<unsigned long> envelopeRestarts;
    bool destinationsLinked = false;
    std::vector<std::unique_ptr<ModulationDestinationGroup>> destinationGroups;

private:
    void clearBlocks();
    void linkDestinations();

    // Storage behind the per-copy pointer arrays: 7 x 4096 floats each.
    std::vector<float> oscillator1PitchStore;
    std::vector<float> oscillator2PitchStore;
    std::vector<float> fmStore;
    // Oscillator 2's level as a factor, shared by its copies.
    std::vector<float> oscillator2Level;
    // The member gains of oscillator 1 as factors, converted once per call for all copies.
    std::vector<float> oscillator1LevelStore;
    // Steady gains keep their factors from call to call.
    Gain::FactorCache oscillator1LevelCaches[4];
    Gain::FactorCache oscillator2LevelCache;
    // The unison gain of the last copy count.
    unsigned long unisonGainCopies = 0;
    float unisonGain = 1.0f;
};
