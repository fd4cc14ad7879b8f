#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "KivoMonoSynth.h"
#include "PolySynth.h"
#include "ProcessBlock/Oscillators/Oscillator.h"

// The instrument's voice manager: one voice, last-note priority. Once per render call it builds
// mod wheel, pitch bend, vibrato, master detune and glide, then per voice the routings (mod
// wheel, slide, pressure, envelope, LFO), the envelopes, the filter envelope, the pitch of every
// unison copy of both oscillators and the FM oscillator's output.
class KivoPolySynth : public PolySynth<KivoMonoSynth>
{
public:
    KivoPolySynth(unsigned long voiceCount, ParameterBufferList* buffers);
    ~KivoPolySynth() override;

    void init(int channels, double sampleRate) override;
    void clear() override;
    void processContext(MusicalContextStruct context, TransportStateStruct transport, unsigned long offset) override;
    void preProcess(unsigned long frames) override;

    float lfoMeterValue = 0.0f;
    std::unique_ptr<VarnikDSP::Oscillator> vibrato;
    std::vector<float> vibratoBuffer;
    // Computes the unison pitches and scaled velocities afresh in every call instead of reusing
    // those of equal inputs: the full work, to check that the reuse changes nothing.
    bool recomputeEveryCall = false;

private:
    // The unison pitches of one voice from one set of steady inputs, kept for the next call.
    struct UnisonPitches
    {
        bool valid = false;
        // Bit patterns of pitch, detune, octaves, fine tunes, FM octave and the spread.
        uint32_t inputs[8] = {};
        unsigned long copies = 0;
        int target = 0;
        float detune = 0.0f; // the last copy's detune
        float oscillator1[KivoMonoSynth::maximumUnisonVoices] = {};
        float oscillator2[KivoMonoSynth::maximumUnisonVoices] = {};
        float fm[KivoMonoSynth::maximumUnisonVoices] = {};
    };

    // A steady velocity scaled by a level, kept for the next call.
    struct ScaledVelocity
    {
        bool valid = false;
        uint32_t velocity = 0; // bit patterns of the inputs
        uint32_t level = 0;
        float value = 0.0f;
    };

    // What one voice keeps from call to call.
    struct VoiceCache
    {
        UnisonPitches unison;
        ScaledVelocity envelopeVelocity;
        ScaledVelocity ampVelocity;
    };

    void routeAndShape(KivoMonoSynth& voice, unsigned long frames);
    void computeUnison(KivoMonoSynth& voice, UnisonPitches& cache, unsigned long frames);
    // Velocity scaled by a level in percent: at 100 the velocity passes, at 0 it is 1 throughout.
    void scaleVelocity(const float* velocity, float levelPercent, float* out, unsigned long n, ScaledVelocity& cache);
    // Position of "FilterCutoff" in an envelope destination list, looked up once per list.
    int cutoffPosition(const ModulationDestinationGroup& list);

    std::vector<VoiceCache> voiceCaches;
    // Work buffers of computeUnison: the notes all copies share before their detune.
    std::vector<float> unisonBase1;
    std::vector<float> unisonBase2;
    std::vector<float> unisonBaseFm;
    const ModulationDestinationGroup* cutoffList = nullptr;
    std::size_t cutoffListSize = 0;
    int cutoffListPosition = 0;
};
