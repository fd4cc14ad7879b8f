#pragma once

#include "ProcessBlock/ProcessBlock.h"

#include <vector>

namespace VarnikDSP
{
// Attack-decay-sustain-release envelope driven by a gate, a per-sample peak level and a trigger.
// Attack and release are straight lines, the decay approaches the sustain level exponentially and
// the output is the square of the internal level. A new note starts from the level reached so far.
class ADSR : public ProcessBlock
{
public:
    enum State
    {
        Attack = 0,
        Decay = 1,       // and sustain
        Release = 2,     // and idle at level 0
        Fade = 3,        // fade to 0 before the attack
        FastRelease = 4  // quick fade-out requested by the owner
    };

    // Times in milliseconds, sustain as a fraction 0 ... 1 of the peak.
    struct ADSRParameters
    {
        float attack = 0.0f;
        float* attackBuffer = nullptr;
        bool useAttackBuffer = false;
        float decay = 0.0f;
        float* decayBuffer = nullptr;
        bool useDecayBuffer = false;
        float sustain = 1.0f;
        float* sustainBuffer = nullptr;
        bool useSustainBuffer = false;
        float release = 0.0f;
        float* releaseBuffer = nullptr;
        bool useReleaseBuffer = false;
    };

    ADSR();

    // Keeps the state, forgets the level.
    void init(int channels, double sampleRate) override;
    void clear() override;

    // gate: 1 while the note is held; peak: the level the attack rises to; trigger: non-zero where a
    // new note starts (may be null). Writes n (<= 4096) samples to out.
    void process(float* out, unsigned long n, float* gate, float* peak, float* trigger, ADSRParameters parameters);
    // The same, cleared (as by clear) at each of the given frames (ascending) before that frame.
    void processRestarting(float* out, unsigned long n, float* gate, float* peak, float* trigger,
                           ADSRParameters parameters, const std::vector<unsigned long>& restarts);

    // Levels that fall below this are taken as 0, so a release always ends in the idle state even
    // when the arithmetic would creep towards 0 through the denormal range.
    static constexpr float silenceLevel = 1e-9f;

    bool squareOutput = true;
    bool attackFromCurrentLevel = true;
    bool retrigger = false;
    bool perSampleAttack = false;
    int state = Release;
    float attackLatched = 0.0f;
    float level = 0.0f;
    bool gateWasOpen = false;
    float releaseStart = 0.0f;

private:
    // Per-sample increments from a time triple; a value of exactly 0 means one sample.
    void fillIncrements(float* increments, unsigned long n, float value, const float* buffer, bool useBuffer) const;

    std::vector<float> attackIncrements;
    std::vector<float> decayIncrements;
    std::vector<float> releaseIncrements;
};
} // namespace VarnikDSP
