#include "ADSR.h"

#include "Math/SignalProcessing.h"

#include <algorithm>

namespace VarnikDSP
{
namespace
{
constexpr float minimumTime = 0.01f; // ms

// Clamps to lower ... upper; a NaN sum takes the upper bound, then the lower one.
inline float bounded(float x, float lower, float upper)
{
    if (!(x <= upper))
        x = upper;
    if (!(x >= lower))
        x = lower;
    return x;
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
    float increment = 1.0f;
    if (value != 0.0f)
        increment = 1000.0f / ((value > minimumTime ? value : minimumTime) * rate);
    SignalProcessing::fill(increments, increment, n);
}

void ADSR::process(float* out, unsigned long n, float* gate, float* peak, float* trigger, ADSRParameters p)
{
    n = std::min(n, kMaxBlockFrames);
    if (n == 0)
        return;

    // The attack time only reaches a note through the latch, refreshed while idle or fast-releasing.
    if (state == Release || state == FastRelease)
        attackLatched = (p.useAttackBuffer && p.attackBuffer != nullptr) ? p.attackBuffer[0] : p.attack;

    if (perSampleAttack && p.useAttackBuffer && p.attackBuffer != nullptr)
        fillIncrements(attackIncrements.data(), n, 0.0f, p.attackBuffer, true);
    else
        fillIncrements(attackIncrements.data(), n, attackLatched, nullptr, false);
    fillIncrements(decayIncrements.data(), n, p.decay, p.decayBuffer, p.useDecayBuffer);
    fillIncrements(releaseIncrements.data(), n, p.release, p.releaseBuffer, p.useReleaseBuffer);

    const bool sustainFromBuffer = p.useSustainBuffer && p.sustainBuffer != nullptr;
    const float* attackIncrement = attackIncrements.data();
    const float* decayIncrement = decayIncrements.data();
    const float* releaseIncrement = releaseIncrements.data();

    // Work on locals: the output buffer could alias the members as far as the compiler knows, which
    // would force every field through memory on every sample.
    float currentLevel = level;
    int currentState = state;
    bool wasOpen = gateWasOpen;
    float startOfRelease = releaseStart;

    for (unsigned long i = 0; i < n; ++i)
    {
        const float g = gate != nullptr ? gate[i] : 0.0f;
        const float v = peak != nullptr ? peak[i] : 1.0f;

        // Events.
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

        float change = 0.0f;
        float lower = 0.0f;
        float upper = 1.0f;
        bool idle = false;

        if (currentState == Attack)
        {
            if (currentLevel == v)
            {
                currentState = Decay;
            }
            else if (v > currentLevel)
            {
                change = attackIncrement[i] * v;
                upper = v;
            }
        }

        if (currentState == Decay)
        {
            const float target = (sustainFromBuffer ? p.sustainBuffer[i] : p.sustain) * v;
            if (currentLevel > target)
            {
                change = -(currentLevel - target) * decayIncrement[i];
                lower = target;
            }
            else if (currentLevel < target)
            {
                change = (target - currentLevel) * decayIncrement[i];
                upper = target;
            }
        }
        else if (currentState == Release)
        {
            if (currentLevel == 0.0f)
                idle = true;
            else
                change = -startOfRelease * releaseIncrement[i];
        }
        else if (currentState == Fade || currentState == FastRelease)
        {
            change = -v * (1.0f / 128.0f);
        }

        out[i] = currentLevel;
        if (!idle)
        {
            float next = bounded(currentLevel + change, lower, upper);
            if (next != next)
                next = 0.0f; // both bounds NaN: never carry a NaN level
            if (change < 0.0f && next < silenceLevel && lower < silenceLevel)
                next = 0.0f;
            currentLevel = next;
            if (currentState == Fade && currentLevel == 0.0f)
                currentState = Attack;
        }
        wasOpen = (g != 0.0f);
    }

    level = currentLevel;
    state = currentState;
    gateWasOpen = wasOpen;
    releaseStart = startOfRelease;

    if (squareOutput)
        SignalProcessing::powTwo(out, n);
}
} // namespace VarnikDSP
