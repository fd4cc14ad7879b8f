/*
 * Filters a voice's signal with a cutoff that is modulated per sample in note numbers.
 * preProcessEnvelope has to run first: it leaves the envelope and key-tracking sum in
 * envelopeTerm, which processPart then adds to the cutoff for each channel. The result goes
 * through centreSmoother, and only the samples that the filter will read are turned into Hz.
 * cutoffNotes is scratch space that both steps may overwrite, while envelopeTerm must last until
 * the channels of the call are done.
 */
#include "ProcessBlock/Filters/FilterStage.h"

#include "Math/SignalProcessing.h"
#include "ProcessBlock/BufferChecks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float smoothingFrequency = 100.0f; // Hz
constexpr float smoothingQ = -3.0f;          // dB
constexpr float envelopeScale = 0.97f;
} // namespace

// Usable before init at the default two channels.
FilterStage::FilterStage()
    : smootherCentres(2, 0.0f),
      centrePending(2, 1),
      cutoffNotes(kMaxBlockFrames, 0.0f),
      envelopeTerm(kMaxBlockFrames, 0.0f),
      highestNote(highestNoteAt(sampleRate))
{
}

void FilterStage::init(int newChannels, double newSampleRate)
{
    channels = newChannels;
    sampleRate = newSampleRate;
    filter.init(newChannels, newSampleRate);
    smoother.init(newChannels, newSampleRate);
    envelope.init(1, newSampleRate);
    // The cutoff smoother always runs as one chunk.
    smoother.blockSize = kMaxBlockFrames;
    const auto count = static_cast<std::size_t>(std::max(newChannels, 0));
    smootherCentres.assign(count, 0.0f);
    // Marked pending, a channel takes its first finite cutoff as the centre instead of the 0
    // stored above.
    centrePending.assign(count, 1);
    highestNote = highestNoteAt(newSampleRate);
}

void FilterStage::setFilterState(bool on)
{
    // Only the change from off to on drops the filter's histories, so ringing from before the
    // pause does not come back; repeating the same state leaves the sound alone.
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
    // setType returns early when the type is unchanged, so this call drops the histories in that
    // case too.
    filter.clear();
}

void FilterStage::setFilterOrder(int order)
{
    // The filter itself accepts order 0 and then passes the signal through; the lower bound of 1
    // keeps a section in use.
    filter.setOrder(std::clamp(order, 1, filter.getSections()));
}

void FilterStage::setRetrigger(bool retrigger)
{
    envelope.retrigger = retrigger;
}

void FilterStage::clear()
{
    envelope.clear();
    std::fill(centrePending.begin(), centrePending.end(), 1);
}

void FilterStage::preProcessEnvelope(float* notes, float* peak, float* gate, float* trigger, unsigned long n,
                                     FilterEnvelopeParameters p, float* envelopeOverride,
                                     const std::vector<unsigned long>* restarts)
{
    n = std::min(n, kMaxBlockFrames);
    if (n == 0)
        return;
    float* term = envelopeTerm.data();

    // An override stands in for the envelope, whose own state does not move on during such a call.
    // The amount still scales it below.
    if (envelopeOverride != nullptr)
        std::memcpy(term, envelopeOverride, n * sizeof(float));
    else if (restarts != nullptr && !restarts->empty())
        envelope.processRestarting(term, n, gate, peak, trigger, p.adsr, *restarts);
    else
        envelope.process(term, n, gate, peak, trigger, p.adsr);

    const bool tracking = notes != nullptr && p.keyTracking != nullptr;
    // With an envelope of 0.5, an amount of 24, note 72, key centre 60 and tracking 0.5, the term
    // is 0.5 x 24 x 0.97 + 12 x 0.5 = 17.64 semitones.
    if (p.amount != nullptr && tracking)
    {
        // Both terms in one pass. Tracking counts from the key centre: (notes - keyCentre) x keyTracking.
        SignalProcessing::mul_mul_s_add_s_mul_add(term, p.amount, envelopeScale, notes, -static_cast<float>(keyCentre),
                                                  p.keyTracking, term, n);
        return;
    }

    // Without an amount the term is cleared, yet the envelope has already run above unless
    // overridden, so its state keeps time.
    if (p.amount != nullptr)
    {
        SignalProcessing::mul(term, p.amount, term, n);
        SignalProcessing::mul_s(term, envelopeScale, term, n);
    }
    else
        SignalProcessing::clear(term, n);

    if (tracking)
    {
        // Tracking counts from the key centre: (notes - keyCentre) x keyTracking.
        float* tracked = cutoffNotes.data();
        SignalProcessing::add_s(notes, -static_cast<float>(keyCentre), tracked, n);
        SignalProcessing::mul_add(tracked, p.keyTracking, term, term, n);
    }
}

FilterStage::Smoothed FilterStage::centreSmoother(float* notes, unsigned long n, unsigned long channel)
{
    Smoothed result;
    if (channel < centrePending.size())
    {
        // A cutoff that is not a number cannot be a centre: the next one that is takes its place.
        if (centrePending[channel] != 0 && std::isfinite(notes[0]))
        {
            // Clearing the history together with the new centre puts the smoother at rest exactly
            // there. If the first cutoff is 60 and a later one 72, the smoother sees 0 and then
            // 12, so the cutoff glides from 60 instead of from 0.
            smootherCentres[channel] = notes[0];
            smoother.clear(channel);
            centrePending[channel] = 0;
        }
        result.centre = smootherCentres[channel];
    }
    const float centre = result.centre;

    BiquadFilterParameters smoothing;
    smoothing.frequency = smoothingFrequency;
    smoothing.q = smoothingQ;
    smoothing.gain = 0.0f;
    // Around the centre, a cutoff that holds it leaves the smoother's history at rest; a smoother
    // resting at a cutoff that holds still has its answer already.
    const float input = centre != 0.0f ? notes[0] + -centre : notes[0];
    // The buffer is scanned only once the smoother reports a held output. On this path notes keeps
    // its unsmoothed values, so the caller has to use result.value.
    if (smoother.heldOutput(channel, input, smoothing, result.value) && BufferChecks::repeatsFirst(notes, n))
    {
        result.held = true;
        return result;
    }
    if (centre != 0.0f)
        SignalProcessing::add_s(notes, -centre, notes, n);
    smoother.process(notes, n, channel, smoothing);
    return result;
}

float FilterStage::maximumCutoffNote() const
{
    return highestNote;
}

float FilterStage::highestNoteAt(double rate)
{
    const float u = static_cast<float>(0.5 * 0.97) * static_cast<float>(rate);
    // The negated test also catches a NaN rate. The result lies below minimumCutoffNote, so
    // processPart then clamps every cutoff to that minimum.
    if (!(u > 0.0f))
        return -1500.0f;
    // The inverse of the note to Hz conversion in processPart: at 44100 Hz, u is 21388.5 Hz and
    // the result is about note 136.2.
    return 17.31234f * std::log(u * 0.1223122f);
}

void FilterStage::restartCutoff()
{
    std::fill(centrePending.begin(), centrePending.end(), 1);
    // Without the refresh the filter would keep its old coefficients until the next grid point.
    filter.refresh();
}

void FilterStage::process(float* buffer, unsigned long n, unsigned long channel, FilterStageParameters p)
{
    processPart(buffer, 0, n, channel, p);
}

void FilterStage::processPart(float* buffer, unsigned long from, unsigned long n, unsigned long channel,
                              FilterStageParameters p)
{
    if (!isOn || from >= kMaxBlockFrames)
        return;
    // envelopeTerm and cutoffNotes hold kMaxBlockFrames values, so samples past that limit stay
    // unfiltered.
    n = std::min(n, kMaxBlockFrames - from);
    if (n == 0 || p.cutoff == nullptr)
        return;
    buffer += from;
    p.cutoff += from;
    if (p.resonance != nullptr)
        p.resonance += from;

    float* notes = cutoffNotes.data();
    SignalProcessing::add(p.cutoff, envelopeTerm.data() + from, notes, n);

    // The copy has to come before smoothing, which changes notes in place. Channels that share a
    // cutoff buffer need the last channel processed last, or the term would be added twice.
    if (p.writeBack || static_cast<long>(channel) == channels - 1)
        std::memcpy(p.cutoff, notes, n * sizeof(float));

    const Smoothed smoothed = centreSmoother(notes, n, channel);
    const float centre = smoothed.centre;

    // The filter takes its frequency from a few samples only (its grid points, and the first after a
    // refresh): those alone go back to the note domain and on to Hz. Clamp to a safe range below
    // Nyquist, then note number to Hz: 8.1757994 x 2^(note / 12). A NaN cutoff takes the lowest note.
    const float highest = std::max(highestNote, minimumCutoffNote);
    auto toHertz = [highest](float* x, unsigned long count) {
        for (unsigned long i = 0; i < count; ++i)
            x[i] = x[i] != x[i] ? minimumCutoffNote : x[i];
        SignalProcessing::clip(x, minimumCutoffNote, highest, x, count);
        SignalProcessing::mul_s(x, 0.0577622652f, x, count);
        SignalProcessing::exp(x, x, count);
        SignalProcessing::mul_s(x, 8.1757994f, x, count);
    };
    constexpr unsigned long batch = 64;
    float values[batch];
    unsigned long where[batch];
    unsigned long count = 0;
    auto convert = [&]() {
        toHertz(values, count);
        // Only these positions of notes now hold Hz; the others are still note numbers and must
        // not reach the filter as frequencies.
        for (unsigned long k = 0; k < count; ++k)
            notes[where[k]] = values[k];
        count = 0;
    };
    auto take = [&](unsigned long i) {
        const float note = smoothed.held ? smoothed.value : notes[i];
        values[count] = centre != 0.0f ? note + centre : note;
        where[count++] = i;
        if (count == batch)
            convert();
    };
    // Has to be asked before filter.process, which moves the grid on. With 20 samples left to the
    // next grid point, a grid of 64 and n = 128, samples 20 and 84 are converted, and sample 0 as
    // well after a refresh.
    const StateVariableFilter::Reads reads = filter.nextReads(channel);
    if (reads.first)
        take(0);
    for (unsigned long i = reads.next; i < n; i += reads.grid)
        take(i);
    if (count > 0)
        convert();

    BiquadFilterParameters filtering;
    filtering.frequencyBuffer = notes;
    filtering.useFrequencyBuffer = true;
    filtering.q = 0.0f;
    filtering.qBuffer = p.resonance;
    filtering.useQBuffer = p.resonance != nullptr;
    filtering.gain = 0.0f;
    filter.process(buffer, n, channel, filtering);
}
