#pragma once

#include "ProcessBlock/Filters/BiquadFilter.h"
#include "ProcessBlock/Filters/StateVariableFilter.h"
#include "ProcessBlock/Modulation/ADSR.h"

#include <vector>

struct FilterEnvelopeParameters
{
    float* amount = nullptr;      // envelope amount per sample; the envelope adds 0.97 x amount x envelope semitones
    float* keyTracking = nullptr; // semitones of cutoff per semitone of note, per sample
    VarnikDSP::ADSR::ADSRParameters adsr;
};

struct FilterStageParameters
{
    float* cutoff = nullptr;    // cutoff per sample in MIDI note numbers
    float* resonance = nullptr; // dB per sample (the biquad's Q input); null means 0 dB
    bool writeBack = false;     // copy the modulated cutoff back into `cutoff`
};

// The voice filter with its own envelope. The cutoff is worked out in the note domain (cutoff plus the
// envelope and keyboard-tracking terms), smoothed at 100 Hz, clamped below Nyquist, converted to Hz and
// fed with the resonance to a filter of one or two sections with the biquad's responses.
class FilterStage
{
public:
    FilterStage();
    virtual ~FilterStage() = default;

    FilterStage(const FilterStage&) = delete;
    FilterStage& operator=(const FilterStage&) = delete;

    void init(int channels, double sampleRate);

    void setFilterState(bool on);
    // 1 high-pass, 2 band-pass, 3 notch; any other value is the low-pass.
    void setFilterType(int type);
    void setFilterType(BiquadFilterType type);
    // 1 or 2 sections in cascade.
    void setFilterOrder(int order);
    void setRetrigger(bool retrigger);

    // Restarts the envelope; the filters keep their histories, except that the cutoff smoother starts
    // again at the next cutoff it receives (as after init).
    void clear();

    // Envelope plus key-tracking term of the call. notes: the voice's pitch per sample; peak, gate and
    // trigger drive the envelope; envelopeOverride (may be null) replaces the envelope's own output.
    // restarts (may be null): frames where the envelope starts again from cleared, as after clear.
    void preProcessEnvelope(float* notes, float* peak, float* gate, float* trigger, unsigned long n,
                            FilterEnvelopeParameters parameters, float* envelopeOverride,
                            const std::vector<unsigned long>* restarts = nullptr);

    // Filters n (<= 4096) samples of the channel in place.
    void process(float* buffer, unsigned long n, unsigned long channel, FilterStageParameters parameters);
    // The same for frames from .. from + n - 1 of the call: buffer, the parameters' buffers and the
    // envelope term are read from `from` on.
    void processPart(float* buffer, unsigned long from, unsigned long n, unsigned long channel,
                     FilterStageParameters parameters);
    // The cutoff smoother starts again at the next cutoff it receives, as after clear, and the filter
    // takes its coefficients from it; the envelope goes on.
    void restartCutoff();

    // Highest cutoff as a note number: 0.485 x the sample rate.
    float maximumCutoffNote() const;

    // How loud the filter still rings on the channel: a voice keeps running until this has decayed.
    float tailLevel(unsigned long channel) const { return isOn ? filter.tailLevel(channel) : 0.0f; }

    static constexpr float minimumCutoffNote = 22.0f; // about 29.1 Hz

    bool isOn = true;
    VarnikDSP::ADSR envelope;
    int keyCentre = 0;
    StateVariableFilter filter { BiquadFilterType::lowPass, 2, 2 };
    BiquadFilter smoother { BiquadFilterType::lowPass, 1, 1 };

private:
    // The cutoff smoother works around a centre per channel, the first cutoff it received after init
    // or clear: a note that starts from silence starts at its own cutoff instead of sweeping up from
    // wherever the smoother's history happens to be (note 0 after loading).
    struct Smoothed
    {
        float centre = 0.0f; // the smoothed notes are relative to it
        bool held = false;   // every smoothed note is `value`, and `notes` was left as it was
        float value = 0.0f;
    };
    // Leaves the smoothed notes less the centre in `notes`, or reports them held.
    Smoothed centreSmoother(float* notes, unsigned long n, unsigned long channel);
    static float highestNoteAt(double rate);

    std::vector<float> smootherCentres;
    std::vector<char> centrePending; // per channel: the next cutoff becomes the centre

    std::vector<float> cutoffNotes;
    std::vector<float> envelopeTerm;
    double sampleRate = 44100.0;
    long channels = 2;
    float highestNote; // maximumCutoffNote at sampleRate
};
