#include "ADSR.h"

#include "Math/SignalProcessing.h"
#include "ProcessBlock/BufferChecks.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>

namespace VarnikDSP
{
namespace
{
using BufferChecks::allZero;

constexpr float minimumTime = 0.01f; // ms

// holdsStill of every buffer given (null ones are still), in one pass over all of them.
template <std::size_t maximum>
bool allHoldStill(const float* const (&candidates)[maximum], unsigned long n)
{
    const float* x[maximum];
    uint32_t first[maximum];
    std::size_t count = 0;
    for (const float* c : candidates)
    {
        if (c == nullptr)
            continue;
        const uint32_t bits = BufferChecks::bitsOf(c[0]);
        if (c[0] != c[0] || BufferChecks::bitsOf(c[n - 1]) != bits)
            return false; // NaN, or the usual answer for a moving signal without the scan
        x[count] = c;
        first[count] = bits;
        ++count;
    }
    uint32_t differs = 0;
    if (n >= 16)
    {
        // Long calls: the wide scan of each buffer.
        for (std::size_t k = 0; k < count; ++k)
            differs |= BufferChecks::bitDifferences(x[k], n, first[k]);
        return differs == 0;
    }
    return BufferChecks::bitDifferencesOfEach(x, first, count, n) == 0;
}

// Clamps to lower ... upper; a NaN sum takes the upper bound, then the lower one.
inline float bounded(float x, float lower, float upper)
{
    if (!(x <= upper))
        x = upper;
    if (!(x >= lower))
        x = lower;
    return x;
}

// A time from a buffer as an increment: 1000 / (max(t, 0.01) x sampleRate), the arithmetic of the
// whole-buffer conversion for one sample.
inline float bufferIncrement(float time, float rate)
{
    const float t = time < minimumTime ? minimumTime : (time > FLT_MAX ? FLT_MAX : time);
    return 1000.0f / (t * rate);
}

// A time given as a value: exactly 0 completes the step in one sample.
inline float valueIncrement(float time, float rate)
{
    if (time == 0.0f)
        return 1.0f;
    return 1000.0f / ((time > minimumTime ? time : minimumTime) * rate);
}

// Inputs of one sample after the events have been applied.
struct StepInputs
{
    float peak;
    float sustain;
    float attackIncrement;
    float decayIncrement;
    float releaseIncrement;
};

// The level after a change within lower ... upper. A release or decay that reaches the silence
// level ends at exactly 0.
inline float moved(float level, float change, float lower, float upper)
{
    float next = bounded(level + change, lower, upper);
    if (next != next)
        next = 0.0f; // both bounds NaN: never carry a NaN level
    if (change < 0.0f && next < ADSR::silenceLevel && lower < ADSR::silenceLevel)
        next = 0.0f;
    return next;
}

// One decay step towards target, upwards or downwards.
inline float decayed(float level, float target, float increment)
{
    if (level > target)
        return moved(level, -(level - target) * increment, target, 1.0f);
    if (level < target)
        return moved(level, (target - level) * increment, 0.0f, target);
    return moved(level, 0.0f, 0.0f, 1.0f);
}

// One release step: a straight fall from releaseStart; idle at 0.
inline float released(float level, float releaseStart, float increment)
{
    if (level == 0.0f)
        return level;
    return moved(level, -releaseStart * increment, 0.0f, 1.0f);
}

// One sample of the state machine: returns the level before the step and moves level (and, at the
// ends of the attack and the fade, state) on.
inline float step(int& state, float& level, float releaseStart, const StepInputs& in)
{
    const float v = in.peak;
    const float out = level;

    if (state == ADSR::Attack)
    {
        if (level == v)
            state = ADSR::Decay;
        else
        {
            // Rising to the peak; above it the level holds until an event.
            level = v > level ? moved(level, in.attackIncrement * v, 0.0f, v) : moved(level, 0.0f, 0.0f, 1.0f);
            return out;
        }
    }

    if (state == ADSR::Decay)
        level = decayed(level, in.sustain * v, in.decayIncrement);
    else if (state == ADSR::Release)
        level = released(level, releaseStart, in.releaseIncrement);
    else if (state == ADSR::Fade || state == ADSR::FastRelease)
    {
        level = moved(level, -v * (1.0f / 128.0f), 0.0f, 1.0f);
        if (state == ADSR::Fade && level == 0.0f)
            state = ADSR::Attack;
    }
    else
        level = moved(level, 0.0f, 0.0f, 1.0f);
    return out;
}
} // namespace

ADSR::ADSR()
    : attackIncrements(kMaxBlockFrames, 0.0f), decayIncrements(kMaxBlockFrames, 0.0f), releaseIncrements(kMaxBlockFrames, 0.0f)
{
}

void ADSR::init(int newChannels, double newSampleRate)
{
    ProcessBlock::init(newChannels, newSampleRate);
    level = 0.0f;
}

void ADSR::clear()
{
    level = 0.0f;
    state = Release;
    gateWasOpen = false;
}

void ADSR::fillIncrements(float* increments, unsigned long n, float value, const float* buffer, bool useBuffer) const
{
    const float rate = static_cast<float>(sampleRate);
    if (useBuffer && buffer != nullptr)
    {
        // 1000 / (max(t, 0.01) * sampleRate), per sample.
        SignalProcessing::clipLow(buffer, minimumTime, increments, n);
        SignalProcessing::mul_s(increments, rate, increments, n);
        SignalProcessing::s_div(1000.0f, increments, increments, n);
        return;
    }
    SignalProcessing::fill(increments, valueIncrement(value, rate), n);
}

void ADSR::process(float* out, unsigned long n, float* gate, float* peak, float* trigger, ADSRParameters p)
{
    n = std::min(n, kMaxBlockFrames);
    if (n == 0)
        return;

    // The attack time only reaches a note through the latch, refreshed while idle or fast-releasing.
    if (state == Release || state == FastRelease)
        attackLatched = (p.useAttackBuffer && p.attackBuffer != nullptr) ? p.attackBuffer[0] : p.attack;

    const float rate = static_cast<float>(sampleRate);
    const bool attackPerSample = perSampleAttack && p.useAttackBuffer && p.attackBuffer != nullptr;
    const float* attackBuffer = attackPerSample ? p.attackBuffer : nullptr;
    const float* decayBuffer = (p.useDecayBuffer && p.decayBuffer != nullptr) ? p.decayBuffer : nullptr;
    const float* releaseBuffer = (p.useReleaseBuffer && p.releaseBuffer != nullptr) ? p.releaseBuffer : nullptr;
    const float* sustainBuffer = (p.useSustainBuffer && p.sustainBuffer != nullptr) ? p.sustainBuffer : nullptr;

    // Work on locals: the output buffer could alias the members as far as the compiler knows, which
    // would force every field through memory on every sample.
    float currentLevel = level;
    int currentState = state;
    bool wasOpen = gateWasOpen;
    float startOfRelease = releaseStart;

    // The events of one sample, checked in order; returns the sample's gate.
    auto applyEvents = [&](unsigned long i) {
        const float g = gate != nullptr ? gate[i] : 0.0f;
        if (g == 0.0f && wasOpen)
        {
            if (currentState != FastRelease)
            {
                startOfRelease = currentLevel;
                currentState = Release;
            }
        }
        else if ((g == 1.0f && !wasOpen) || (retrigger && trigger != nullptr && trigger[i] != 0.0f))
        {
            currentState = attackFromCurrentLevel ? Attack : Fade;
        }
        return g;
    };

    // Most calls hold their inputs still: a held note, a release, silence. Then only the first sample
    // can carry an event (a gate that stays where it is neither opens nor closes), and every later
    // sample repeats the same step on constant inputs, until the level stops moving. Only the inputs
    // that the state after the first sample's events can reach need to hold still.
    const float firstGate = applyEvents(0);
    bool usesPeak = false;
    bool usesAttack = false;
    bool usesDecay = false;
    bool usesRelease = false;
    switch (currentState)
    {
        case Attack:
        case Fade: // fade, then attack, then decay
            usesPeak = usesAttack = usesDecay = true;
            break;
        case Decay:
            usesPeak = usesDecay = true;
            break;
        case Release:
            usesRelease = currentLevel != 0.0f;
            break;
        case FastRelease:
            usesPeak = true;
            break;
        default:
            break;
    }
    auto used = [](bool use, const float* buffer) { return use ? buffer : nullptr; };
    const float* const inputs[] = {gate, used(usesPeak, peak), used(usesDecay, sustainBuffer),
                                   used(usesAttack, attackBuffer), used(usesDecay, decayBuffer),
                                   used(usesRelease, releaseBuffer)};
    const bool steady = (!retrigger || trigger == nullptr || allZero(trigger, n)) && allHoldStill(inputs, n);

    if (steady)
    {
        StepInputs in;
        in.peak = peak != nullptr ? peak[0] : 1.0f;
        in.sustain = sustainBuffer != nullptr ? sustainBuffer[0] : p.sustain;
        in.attackIncrement = attackBuffer != nullptr ? bufferIncrement(attackBuffer[0], rate) : valueIncrement(attackLatched, rate);
        in.decayIncrement = decayBuffer != nullptr ? bufferIncrement(decayBuffer[0], rate) : valueIncrement(p.decay, rate);
        in.releaseIncrement = releaseBuffer != nullptr ? bufferIncrement(releaseBuffer[0], rate) : valueIncrement(p.release, rate);

        // The output squared as it is written: the same product the whole-buffer square gives.
        auto shaped = [this](float v) { return squareOutput ? v * v : v; };
        out[0] = shaped(step(currentState, currentLevel, startOfRelease, in));
        wasOpen = firstGate != 0.0f;

        // Same state, same level, same inputs: every further sample is this one again.
        auto atRest = [](float before, float after) { return BufferChecks::bitsOf(before) == BufferChecks::bitsOf(after); };
        unsigned long i = 1;
        if (currentState == Decay || currentState == Release)
        {
            // Neither state ends without an event: the step specialised for the one that holds.
            auto run = [&](auto stepOnce) {
                for (; i < n; ++i)
                {
                    const float before = currentLevel;
                    out[i] = shaped(before);
                    stepOnce();
                    if (atRest(before, currentLevel))
                    {
                        std::fill(out + i + 1, out + n, out[i]);
                        break;
                    }
                }
            };
            if (currentState == Decay)
            {
                const float target = in.sustain * in.peak;
                run([&] { currentLevel = decayed(currentLevel, target, in.decayIncrement); });
            }
            else
                run([&] { currentLevel = released(currentLevel, startOfRelease, in.releaseIncrement); });
            i = n;
        }
        for (; i < n; ++i)
        {
            const int before = currentState;
            const float held = currentLevel;
            out[i] = shaped(step(currentState, currentLevel, startOfRelease, in));
            if (currentState == before && atRest(held, currentLevel))
            {
                std::fill(out + i + 1, out + n, shaped(held));
                break;
            }
        }
    }
    else
    {
        fillIncrements(attackIncrements.data(), n, attackLatched, attackBuffer, attackBuffer != nullptr);
        // While the envelope releases, the latch follows the attack input sample by sample, so a note
        // that starts within the call takes the attack time of its own sample, as it would at the
        // start of a call.
        const float* latchSource = (p.useAttackBuffer && p.attackBuffer != nullptr) ? p.attackBuffer : nullptr;
        float latchedIncrement = valueIncrement(attackLatched, rate);
        fillIncrements(decayIncrements.data(), n, p.decay, decayBuffer, decayBuffer != nullptr);
        fillIncrements(releaseIncrements.data(), n, p.release, releaseBuffer, releaseBuffer != nullptr);
        const float* attackIncrement = attackIncrements.data();
        const float* decayIncrement = decayIncrements.data();
        const float* releaseIncrement = releaseIncrements.data();

        for (unsigned long i = 0; i < n; ++i)
        {
            if (i > 0 && latchSource != nullptr && (currentState == Release || currentState == FastRelease)
                && latchSource[i] != attackLatched)
            {
                attackLatched = latchSource[i];
                latchedIncrement = valueIncrement(attackLatched, rate);
            }
            const float g = i == 0 ? firstGate : applyEvents(i);
            StepInputs in;
            in.peak = peak != nullptr ? peak[i] : 1.0f;
            in.sustain = sustainBuffer != nullptr ? sustainBuffer[i] : p.sustain;
            in.attackIncrement = attackBuffer != nullptr ? attackIncrement[i] : latchedIncrement;
            in.decayIncrement = decayIncrement[i];
            in.releaseIncrement = releaseIncrement[i];
            out[i] = step(currentState, currentLevel, startOfRelease, in);
            wasOpen = (g != 0.0f);
        }
    }

    level = currentLevel;
    state = currentState;
    gateWasOpen = wasOpen;
    releaseStart = startOfRelease;

    if (squareOutput && !steady)
        SignalProcessing::powTwo(out, n);
}
void ADSR::processRestarting(float* out, unsigned long n, float* gate, float* peak, float* trigger, ADSRParameters p,
                             const std::vector<unsigned long>& restarts)
{
    n = std::min(n, kMaxBlockFrames);
    auto at = [](float* x, unsigned long from) { return x != nullptr ? x + from : nullptr; };
    unsigned long from = 0;
    for (std::size_t r = 0; r <= restarts.size(); ++r)
    {
        const unsigned long to = r < restarts.size() ? std::min(restarts[r], n) : n;
        if (to > from)
        {
            ADSRParameters part = p;
            part.attackBuffer = at(p.attackBuffer, from);
            part.decayBuffer = at(p.decayBuffer, from);
            part.sustainBuffer = at(p.sustainBuffer, from);
            part.releaseBuffer = at(p.releaseBuffer, from);
            process(out + from, to - from, at(gate, from), at(peak, from), at(trigger, from), part);
        }
        if (r < restarts.size())
            clear();
        from = std::max(from, to);
    }
}
} // namespace VarnikDSP
