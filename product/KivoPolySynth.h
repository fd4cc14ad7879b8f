#pragma once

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

private:
    void routeAndShape(KivoMonoSynth& voice, unsigned long frames);
    void computeUnison(KivoMonoSynth& voice, unsigned long frames);
};
