#include "ProcessBlock/Filters/FilterStage.h"

#include "Math/SignalProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float smoothingFrequency = 100.0f; // Hz
constexpr float smoothingQ = -3.0f;          // dB
constexpr float envelopeScale = 0.97f;
} // namespace

FilterStage::FilterStage() : cutoffNotes(kMaxBlockFrames, 0.0f), envelopeTerm(kMaxBlockFrames, 0.0f) {}

void FilterStage::init(int newChannels, double newSampleRate)
{
    channels = newChannels;
    sampleRate = newSampleRate;
    filter.init(newChannels, newSampleRate);
    smoother.init(newChannels, newSampleRate);
    envelope.init(1, newSampleRate);
    // The cutoff smoother always runs as one chunk.
    smoother.blockSize = kMaxBlockFrames;
}

void FilterStage::setFilterState(bool on)
{
    if (on && !isOn)
        filter.clear();
    isOn = on;
}

void FilterStage::setFilterType(int type)
{
    if (type == 1 || type == 2 || type == 3)
        setFilterType(static_cast<BiquadFilterType>(type));
    else
        setFilterType(BiquadFilterType::lowPass);
}

void FilterStage::setFilterType(BiquadFilterType type)
{
    filter.setType(type);
    filter.clear();
}

void FilterStage::setFilterOrder(int order)
{
    filter.setOrder(std::clamp(order, 1, filter.getSections()));
}

void FilterStage::setRetrigger(bool retrigger)
{
    envelope.retrigger = retrigger;
}

void FilterStage::clear()
{
    envelope.clear();
}

void FilterStage::preProcessEnvelope(float* notes, float* peak, float* gate, float* trigger, unsigned long n,
                                     FilterEnvelopeParameters p, float* envelopeOverride)
{
    n = std::min(n, kMaxBlockFrames);
    if (n == 0)
        return;
    float* term = envelopeTerm.data();

    if (envelopeOverride != nullptr)
        std::memcpy(term, envelopeOverride, n * sizeof(float));
    else
        envelope.process(term, n, gate, peak, trigger, p.adsr);

    if (p.amount != nullptr)
    {
        SignalProcessing::mul(term, p.amount, term, n);
        SignalProcessing::mul_s(term, envelopeScale, term, n);
    }
    else
        SignalProcessing::clear(term, n);

    if (notes != nullptr && p.keyTracking != nullptr)
    {
        // Tracking counts from the key centre: (notes - keyCentre) x keyTracking.
        float* tracked = cutoffNotes.data();
        SignalProcessing::add_s(notes, -static_cast<float>(keyCentre), tracked, n);
        SignalProcessing::mul_add(tracked, p.keyTracking, term, term, n);
    }
}

float FilterStage::maximumCutoffNote() const
{
    const float u = static_cast<float>(0.5 * 0.97) * static_cast<float>(sampleRate);
    if (!(u > 0.0f))
        return -1500.0f;
    return 17.31234f * std::log(u * 0.1223122f);
}

void FilterStage::process(float* buffer, unsigned long n, unsigned long channel, FilterStageParameters p)
{
    if (!isOn)
        return;
    n = std::min(n, kMaxBlockFrames);
    if (n == 0 || p.cutoff == nullptr)
        return;

    float* notes = cutoffNotes.data();
    SignalProcessing::add(p.cutoff, envelopeTerm.data(), notes, n);

    if (p.writeBack || static_cast<long>(channel) == channels - 1)
        std::memcpy(p.cutoff, notes, n * sizeof(float));

    BiquadFilterParameters smoothing;
    smoothing.frequency = smoothingFrequency;
    smoothing.q = smoothingQ;
    smoothing.gain = 0.0f;
    smoother.process(notes, n, channel, smoothing);

    // Clamp to a safe range below Nyquist; a NaN cutoff takes the lowest note.
    const float highest = std::max(maximumCutoffNote(), minimumCutoffNote);
    for (unsigned long i = 0; i < n; ++i)
        if (notes[i] != notes[i])
            notes[i] = minimumCutoffNote;
    SignalProcessing::clip(notes, minimumCutoffNote, highest, notes, n);

    // Note number to Hz: 8.1757994 x 2^(note / 12).
    SignalProcessing::mul_s(notes, 0.0577622652f, notes, n);
    SignalProcessing::exp(notes, notes, n);
    SignalProcessing::mul_s(notes, 8.1757994f, notes, n);

    BiquadFilterParameters filtering;
    filtering.frequencyBuffer = notes;
    filtering.useFrequencyBuffer = true;
    filtering.q = 0.0f;
    filtering.qBuffer = p.resonance;
    filtering.useQBuffer = p.resonance != nullptr;
    filtering.gain = 0.0f;
    filter.process(buffer, n, channel, filtering);
}
