#include "ProcessBlock/Oscillators/Lfo.h"

#include "Math/SignalProcessing.h"
#include "HostContext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float halfPi = 1.5707964f;
constexpr float smoothingFrequency = 100.0f; // Hz
constexpr float smoothingQ = -3.0f;          // dB

bool isUsable(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

// 2^e as a double, for e within the double's normal range, from its bits (what std::ldexp(1.0, e) gives).
double powerOfTwo(int e)
{
    const uint64_t bits = static_cast<uint64_t>(e + 1023) << 52;
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The exponent std::frexp gives a positive finite float: x in [2^(e - 1), 2^e).
int frexpExponent(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const auto biased = static_cast<int>((bits >> 23) & 0xFFu);
    if (biased == 0)
    {
        int e = 0;
        std::frexp(x, &e); // subnormal
        return e;
    }
    return biased - 126;
}

// The next double towards 0 from a positive finite x (std::nextafter(x, 0.0)).
double nextTowardsZero(double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    --bits;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// How many times in a row `timer += step` can run while the timer stays below `limit`, at most
// `maximum` times, when that count follows without doing the additions one by one; 0 when it
// cannot tell. Within one binade [2^e, 2^(e+1)) of the timer every float is a multiple of its ulp u,
// so each rounded sum adds the same amount: step rounded to a multiple of u (unless step lies
// exactly halfway between two multiples, where the rounding alternates). The run stops short of
// the binade's top, where the ulp doubles; the caller adds the steps near it one at a time.
unsigned long stepsBelow(float timer, float step, float limit, unsigned long maximum)
{
    if (!(timer >= 2.0f * step) || !(step > 0.0f) || !(timer < limit) || !std::isfinite(limit))
        return 0;
    // timer in [2^(exponent - 1), 2^exponent); both are positive and finite here.
    const int exponent = frexpExponent(timer);
    const double top = powerOfTwo(exponent);
    const double ulp = powerOfTwo(exponent - 1 - 23);
    const double added = static_cast<double>(timer + step) - static_cast<double>(timer);
    if (std::fabs(static_cast<double>(step) - added) * 2.0 == ulp)
        return 0; // halfway case
    const double t = timer;
    if (added == 0.0)
        return maximum; // the step is lost in rounding: the timer stands still
    // Largest j with t + j added <= the highest value that cannot round up into the next binade
    // and below the limit. Every t + j added here is exact in double precision.
    const double highest = std::min(top - 2.0 * ulp, nextTowardsZero(static_cast<double>(limit)));
    if (highest < t + added)
        return 0;
    auto j = static_cast<unsigned long>(std::floor((highest - t) / added));
    while (t + static_cast<double>(j + 1) * added <= highest)
        ++j;
    while (j > 0 && t + static_cast<double>(j) * added > highest)
        --j;
    return std::min(j, maximum);
}

// The C library's generator, seeded once by the kernel; called off the audio thread only
// (construction and init).
uint64_t seedFromLibrary()
{
    return (static_cast<uint64_t>(std::rand()) << 32) ^ static_cast<uint64_t>(std::rand());
}
} // namespace

Lfo::Lfo()
    : phaseStore(kMaxBlockFrames, 0.0f), depthBuffer(kMaxBlockFrames, 0.0f), work(kMaxBlockFrames, 0.0f),
      syncRateStore(kMaxBlockFrames, 1.0f), heldAStore(kMaxBlockFrames, 0.0f), heldBStore(kMaxBlockFrames, 0.0f)
{
    random.seed(engineSeed(seedFromLibrary(), 4));
}

void Lfo::init(int newChannels, double newSampleRate)
{
    ProcessBlock::init(newChannels, newSampleRate);
    clear();
    untilRateUpdate = 0;
    untilSyncRateUpdate = 0;
    smoother.init(newChannels, newSampleRate);
    smoother.blockSize = kMaxBlockFrames;
    random.seed(engineSeed(seedFromLibrary(), 4));
}

void Lfo::clear()
{
    phase = 0.0;
    phaseAge = 0;
}

void Lfo::processContext(MusicalContextStruct context, TransportStateStruct transport, unsigned long offset)
{
    const float hostTempo = static_cast<float>(context.tempo);
    if (isUsable(hostTempo))
        tempo = hostTempo;
    const float usableTempo = isUsable(tempo) ? tempo : saneTempo;

    const double signatureNumerator = static_cast<double>(context.timeSignatureNumerator);
    if (std::isfinite(signatureNumerator))
        numerator = static_cast<int64_t>(std::trunc(std::clamp(signatureNumerator, -1.0e6, 1.0e6)));

    const double beats = static_cast<double>(numerator) + static_cast<double>(context.ppqPosition)
                         + static_cast<double>(offset) * (static_cast<double>(usableTempo) / 60.0) / sampleRate;
    if (std::isfinite(beats))
        hostBeats = beats;
    playing = transport.isPlaying;
}

float Lfo::drawRandom()
{
    return random.nextUnit() * 2.0f - 1.0f;
}

void Lfo::process(float* out, unsigned long n, unsigned long channel, LfoParameters p, float* trigger)
{
    n = std::min(n, kMaxBlockFrames);
    if (n == 0)
        return;

    // Owners write tempo and sync rate directly; unusable values leave the last sane timing in force.
    if (isUsable(tempo))
        saneTempo = tempo;
    if (channel == 0)
    {
        // Grid segments of the sync rate, the buffer read at each segment's first sample.
        float* rates = syncRateStore.data();
        for (unsigned long i = 0; i < n;)
        {
            if (p.syncRate == nullptr && isUsable(syncRate))
                saneSyncRate = syncRate;
            if (untilSyncRateUpdate == 0)
            {
                if (p.syncRate != nullptr && isUsable(p.syncRate[i]))
                    saneSyncRate = p.syncRate[i];
                untilSyncRateUpdate = rateGrid;
            }
            const unsigned long length = std::min(n - i, untilSyncRateUpdate);
            std::fill(rates + i, rates + i + length, saneSyncRate);
            untilSyncRateUpdate -= length;
            i += length;
        }
    }

    if (syncMode == syncBeat && playing)
        processSynchronised(out, n, channel, p);
    else
        processFree(out, n, channel, p, trigger);

    // Depth, then smoothing.
    if (p.depth != nullptr)
    {
        float* factor = depthBuffer.data();
        SignalProcessing::mul_s(p.depth, 0.01f, factor, n);
        if (squareDepth)
            SignalProcessing::powTwo(factor, n);
        SignalProcessing::mul(out, factor, out, n);
    }
    if (smoothingOn)
    {
        BiquadFilterParameters smoothing;
        smoothing.frequency = smoothingFrequency;
        smoothing.q = smoothingQ;
        smoothing.gain = 0.0f;
        smoother.process(out, n, channel, smoothing);
    }
}

void Lfo::processSynchronised(float* out, unsigned long n, unsigned long channel, const LfoParameters& p)
{
    const float* rates = syncRateStore.data();

    // The position in double: in single precision its rounding, and so the waveform, would depend on
    // where the host's blocks begin.
    const double start = hostBeats - static_cast<double>(numerator);
    const double step = static_cast<double>(saneTempo) / (60.0 * sampleRate);
    const bool hasStereo = p.stereoPhase != nullptr;
    const float h = hasStereo ? p.stereoPhase[0] : 0.0f;
    const std::size_t state = channel == 0 ? 0 : 1;

    for (unsigned long i = 0; i < n; ++i)
    {
        float period = rates[i] * quarterNotesPerWhole; // quarter notes
        if (waveform == randomWave)
            period *= 0.5f;
        if (!isUsable(period))
            period = 1.0f;
        const float halfPeriod = period * 0.5f;
        float shift = 0.0f;
        if (hasStereo)
        {
            if (h >= 0.0f && channel != 0)
                shift = -h * period;
            else if (h < 0.0f && channel == 0)
                shift = h * period;
        }

        double x = start + static_cast<double>(i) * step + static_cast<double>(shift);
        if (p.offset != nullptr)
            x += static_cast<double>(p.offset[i] / 100.0f * period);
        const auto d = static_cast<float>(std::fmod(x, static_cast<double>(period))); // keeps the sign of x
        const float u = d / period;

        float value = 0.0f;
        switch (waveform)
        {
            case triangleWave:
            {
                const float f = std::fmod(u + 0.25f, 1.0f);
                value = 4.0f * (f > 0.5f ? 1.0f - f : f) - 1.0f;
                break;
            }
            case rampUpWave:
                value = 2.0f * u - 1.0f;
                break;
            case rampDownWave:
                value = 2.0f * (1.0f - u) - 1.0f;
                break;
            case squareWave:
                value = d <= halfPeriod ? 1.0f : -1.0f;
                break;
            case randomWave:
                if (d > halfPeriod)
                    syncUpper[state] = true;
                else if (syncUpper[state])
                {
                    syncUpper[state] = false;
                    if (channels <= 1)
                        syncHeld[state] = drawRandom();
                    else if (h >= 0.0f)
                        syncHeld[state] = state == 0 ? drawRandom() : syncHeld[0];
                    else
                        syncHeld[state] = state == 1 ? drawRandom() : syncHeld[1];
                }
                value = syncHeld[state];
                break;
            default:
                value = std::sin(twoPi * u);
                break;
        }
        out[i] = value;
    }
}

float Lfo::freePeriod(const LfoParameters& p, unsigned long i)
{
    float period;
    if (syncMode == syncBeat && !playing)
        period = 60.0f / saneTempo * 1000.0f * syncRateStore[i] * quarterNotesPerWhole;
    else
    {
        const float rate = p.rate != nullptr ? p.rate[i] : 0.0f;
        // A NaN rate fails both comparisons and ends at the lowest rate.
        const float limited = rate < maximumRate ? rate : (rate >= maximumRate ? maximumRate : minimumRate);
        period = 1000.0f / std::max(minimumRate, limited);
    }
    if (isUsable(period))
        lastPeriod = period;
    return lastPeriod;
}

void Lfo::advanceHoldTimer(unsigned long n, float period, const LfoParameters& p, float* trigger, float* valuesA,
                           float* valuesB)
{
    const float halfPeriod = period * 0.5f;
    const float step = 1000.0f / static_cast<float>(sampleRate);
    const bool hasStereo = p.stereoPhase != nullptr;
    const float h = hasStereo ? p.stereoPhase[0] : 0.0f;
    const bool restarts = syncMode == syncTrigger && trigger != nullptr;

    if (!hasStereo && !restarts)
    {
        // Nothing but the timer moves between the draws: jump over the additions that reach
        // neither the next draw nor the top of the timer's binade.
        for (unsigned long i = 0; i < n;)
        {
            const unsigned long skip = stepsBelow(holdTimer, step, halfPeriod, n - i);
            if (skip > 0)
            {
                holdTimer = static_cast<float>(static_cast<double>(holdTimer)
                                               + static_cast<double>(skip) * (static_cast<double>(holdTimer + step)
                                                                              - static_cast<double>(holdTimer)));
                std::fill(valuesA + i, valuesA + i + skip, heldA);
                std::fill(valuesB + i, valuesB + i + skip, heldB);
                i += skip;
                continue;
            }
            holdTimer += step;
            if (holdTimer >= halfPeriod)
            {
                heldA = heldB = drawRandom();
                holdTimer -= halfPeriod;
            }
            valuesA[i] = heldA;
            valuesB[i] = heldB;
            ++i;
        }
        return;
    }

    for (unsigned long i = 0; i < n; ++i)
    {
        if (restarts && trigger[i] > 0.0f)
            holdTimer = halfPeriod;
        holdTimer += step;

        if (!hasStereo)
        {
            if (holdTimer >= halfPeriod)
            {
                heldA = heldB = drawRandom();
                holdTimer -= halfPeriod;
            }
        }
        else if (h > 0.0f)
        {
            if (holdTimer >= h * period)
                heldB = heldA;
            if (holdTimer >= halfPeriod)
            {
                holdTimer -= halfPeriod;
                heldA = drawRandom();
            }
        }
        else
        {
            if (h == 0.0f && heldA != heldB)
            {
                heldA = heldB = drawRandom();
                valuesA[i] = heldA;
                valuesB[i] = heldB;
                continue;
            }
            if (holdTimer >= std::abs(h) * period)
                heldA = heldB;
            if (holdTimer >= halfPeriod)
            {
                heldB = drawRandom();
                holdTimer -= halfPeriod;
            }
        }
        valuesA[i] = heldA;
        valuesB[i] = heldB;
    }
}

void Lfo::processFree(float* out, unsigned long n, unsigned long channel, const LfoParameters& p, float* trigger)
{
    float* phases = work.data();
    if (channel != 0)
    {
        std::memcpy(phases, phaseStore.data(), n * sizeof(float));
    }
    else
    {
        // Grid segments: each keeps the period read at its first sample. The phase runs in double from
        // the segment's first sample, so every sample's phase is the same however the calls split.
        const bool restarts = syncMode == syncTrigger && trigger != nullptr;
        unsigned long i = 0;
        while (i < n)
        {
            if (untilRateUpdate == 0)
            {
                gridPeriod = freePeriod(p, i);
                untilRateUpdate = rateGrid;
            }
            const unsigned long length = std::min(n - i, untilRateUpdate);
            // The held values sample by sample, so a draw shows at its own sample wherever the calls split.
            if (holdTimerOn)
                advanceHoldTimer(length, gridPeriod, p, trigger != nullptr ? trigger + i : nullptr, heldAStore.data() + i,
                                 heldBStore.data() + i);
            else
            {
                std::fill(heldAStore.data() + i, heldAStore.data() + i + length, heldA);
                std::fill(heldBStore.data() + i, heldBStore.data() + i + length, heldB);
            }
            if (waveform == randomWave)
                std::memcpy(out + i, heldAStore.data() + i, length * sizeof(float));

            const double increment = gridPeriod > 0.0f ? (1000.0 / gridPeriod) / sampleRate : 0.0;
            if (!restarts && increment * static_cast<double>(phaseAge + length) < 1.0e9)
            {
                // Both are >= 0 and the segment is short: the integer part cuts the cycles off.
                for (unsigned long k = 0; k < length; ++k)
                {
                    const double x = phase + static_cast<double>(phaseAge + k) * increment;
                    phases[i + k] = static_cast<float>(x - static_cast<double>(static_cast<int32_t>(x)));
                }
                phaseAge += length;
            }
            else
            {
                double running = phase + static_cast<double>(phaseAge) * increment;
                running -= std::floor(running);
                for (unsigned long k = i; k < i + length; ++k)
                {
                    if (restarts && trigger[k] != 0.0f)
                        running = 0.0;
                    phases[k] = static_cast<float>(running);
                    running += increment;
                    running -= std::floor(running);
                }
                phase = running;
                phaseAge = 0;
            }
            untilRateUpdate -= length;
            i += length;
            if (untilRateUpdate == 0 && phaseAge > 0)
            {
                // The next segment starts from this grid point.
                phase += static_cast<double>(phaseAge) * increment;
                phase -= std::floor(phase);
                phaseAge = 0;
            }
        }
        if (!std::isfinite(phase))
        {
            phase = 0.0;
            phaseAge = 0;
        }
        std::memcpy(phaseStore.data(), phases, n * sizeof(float));
    }

    // Stereo offset: the channels that follow take frac(phase + stereoPhase + 1).
    if (p.stereoPhase != nullptr)
    {
        const bool shifted = p.stereoPhase[0] >= 0.0f ? channel != 0 : channel == 0;
        if (shifted)
        {
            SignalProcessing::add(phases, p.stereoPhase, phases, n);
            SignalProcessing::add_s(phases, 1.0f, phases, n);
            SignalProcessing::frac(phases, n);
        }
    }

    switch (waveform)
    {
        case triangleWave:
            // 4 min(p, 1 - p) - 1
            SignalProcessing::mul_s_add_s(phases, -1.0f, 1.0f, out, n);
            SignalProcessing::min_compare(phases, out, out, n);
            SignalProcessing::mul_s_add_s(out, 4.0f, -1.0f, out, n);
            break;
        case rampUpWave:
            SignalProcessing::mul_s_add_s(phases, 2.0f, -1.0f, out, n);
            break;
        case rampDownWave:
            SignalProcessing::mul_s_add_s(phases, -2.0f, 1.0f, out, n);
            break;
        case squareWave:
            // +1 below half a cycle, -1 from there
            SignalProcessing::limit(phases, 0.5f, -1.0f, out, n);
            break;
        case randomWave:
            // Channel 0 took its held values above; the others take those channel 0 left for them.
            if (channel != 0)
                std::memcpy(out, heldBStore.data(), n * sizeof(float));
            break;
        default:
            // sin(2 pi p - pi / 2): starts at -1
            SignalProcessing::mul_s_add_s(phases, twoPi, -halfPi, out, n);
            SignalProcessing::sin(out, out, n);
            break;
    }
}
