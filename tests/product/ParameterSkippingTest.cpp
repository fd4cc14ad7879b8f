// The render call leaves settled parameter buffers and current per-voice copies alone. Two
// kernels play the same patch, MIDI and host automation in lock-step: one skips that work, the
// other does all of it in every call. Their output and published values must be identical.

#include "EngineHarness.h"
#include "EnginePatches.h"
#include "ModulationDestinations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace enginetest;

namespace
{
// A value drawn inside the parameter's range (whole numbers for stepped ones).
float drawValue(const Parameter& p, std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float v = p.minimum + unit(rng) * (p.maximum - p.minimum);
    return p.isStepped() ? std::round(v) : v;
}

struct HarnessPair
{
    HarnessPair()
    {
        full.kernel->parameterBuffers.refreshEveryCall = true;
        full.kernel->getParameters()->deliverEveryCall = true;
        full.kernel->synth->recomputeEveryCall = true;
        for (EngineHarness* h : {&skipping, &full})
        {
            h->voice().lfo->random.seed(11);
            h->kernel->arpStage->arpeggiator->random.seed(12);
        }
    }

    void set(unsigned long index, float value)
    {
        skipping.set(index, value);
        full.set(index, value);
    }

    void automate(unsigned long index, float value)
    {
        skipping.automate(index, value);
        full.automate(index, value);
    }

    void send(const MidiEvent& event)
    {
        skipping.send(event);
        full.send(event);
    }

    void feedback(bool on)
    {
        skipping.kernel->modulationFeedbackOn = on;
        full.kernel->modulationFeedbackOn = on;
    }

    EngineHarness skipping;
    EngineHarness full;
};

using Patch = std::function<void(HarnessPair&)>;

void defaults(HarnessPair&)
{
}

void worstCaseOnBoth(HarnessPair& pair)
{
    enginepatches::applyWorstCase(pair);
}

// Every host parameter at a value drawn from `seed`, then an audible oscillator and level.
Patch randomPatch(unsigned seed)
{
    return [seed](HarnessPair& pair) {
        std::mt19937 rng(seed);
        for (Parameter* p : pair.skipping.kernel->getParameters()->dspParameters)
            pair.set(static_cast<unsigned long>(p->index), drawValue(*p, rng));
        // Something always sounds.
        pair.set(KivoParameterList::Volume, -6.0f);
        pair.set(KivoParameterList::Osc1SawtoothGain, -6.0f);
        pair.set(KivoParameterList::AmpSustain, 0.8f);
        pair.set(KivoParameterList::FilterCutoff, 5000.0f);
        // The harness's transport stands still: an arpeggio runs on its own clock.
        pair.set(KivoParameterList::ArpeggiatorSyncMode, 0.0f);
    };
}

struct Case
{
    std::string name;
    Patch patch;
    std::vector<unsigned long> callLengths; // repeated in turn
    bool feedback;
};

std::vector<Case> cases()
{
    return {
        {"defaults, 64", defaults, {64}, false},
        {"defaults, 256, feedback on", defaults, {256}, true},
        {"worst case, 64", worstCaseOnBoth, {64}, false},
        {"worst case, changing lengths, feedback on", worstCaseOnBoth, {37, 200, 5, 512, 128, 1}, true},
        {"random 1, changing lengths", randomPatch(1), {100, 3, 256, 64}, false},
        {"random 2, 128, feedback on", randomPatch(2), {128}, true},
        {"random 3, changing lengths, feedback on", randomPatch(3), {512, 17, 64, 4096, 31}, true},
        {"random 4, 32", randomPatch(4), {32}, false},
    };
}
} // namespace

TEST(ParameterSkipping, SkippingSettledWorkChangesNoSampleAndNoPublishedValue)
{
    using K = KivoParameterList;
    for (const Case& c : cases())
    {
        SCOPED_TRACE(c.name);
        HarnessPair pair;
        c.patch(pair);
        pair.feedback(c.feedback);
        std::mt19937 rng(99);
        const std::vector<Parameter*>& parameters = pair.skipping.kernel->getParameters()->dspParameters;

        unsigned long frame = 0;
        int mismatches = 0;
        float heard = 0.0f;
        for (int call = 0; call < 600 && mismatches == 0; ++call)
        {
            // MIDI: a note, a second note and back, moving wheel, pressure, slide and bend.
            if (call == 0)
                pair.send(noteOn(0, 60, 100));
            if (call == 250)
                pair.send(noteOn(0, 67, 90));
            if (call == 400)
                pair.send(noteOff(0, 67));
            if (call % 9 == 3)
                pair.send(controller(0, 1, (call * 7) % 128));
            if (call % 13 == 5)
                pair.send(channelPressure(0, (call * 3) % 128));
            if (call % 17 == 8)
                pair.send(controller(0, 74, (call * 5) % 128));
            if (call % 23 == 11)
                pair.send(pitchWheel(0, (call * 331) % 16384));

            // Host automation between calls: a few parameters, stepped ones included, now and
            // then; long stretches where nothing moves in between.
            if (call % 40 == 20 || call % 40 == 21)
            {
                Parameter* p = parameters[rng() % parameters.size()];
                if (p->index != K::Volume && p->index != K::AmpSustain && p->index != K::ArpeggiatorState)
                    pair.automate(static_cast<unsigned long>(p->index), drawValue(*p, rng));
            }

            const unsigned long n = c.callLengths[static_cast<std::size_t>(call) % c.callLengths.size()];
            pair.skipping.call(n);
            pair.full.call(n);
            for (unsigned long i = 0; i < n; ++i)
                heard = std::max(heard, std::fabs(pair.skipping.left[i]));
            for (std::size_t channel = 0; channel < 2; ++channel)
            {
                const float* a = channel == 0 ? pair.skipping.left.data() : pair.skipping.right.data();
                const float* b = channel == 0 ? pair.full.left.data() : pair.full.right.data();
                if (std::memcmp(a, b, n * sizeof(float)) != 0)
                {
                    ADD_FAILURE() << "channel " << channel << " differs in the call at frame " << frame;
                    ++mismatches;
                }
            }
            for (const ParameterElement& element : KivoDSPKernel::modulatedParameters)
            {
                const float a = pair.skipping.kernel->getFeedback(element.index);
                const float b = pair.full.kernel->getFeedback(element.index);
                if (!(a == b || (std::isnan(a) && std::isnan(b))))
                {
                    ADD_FAILURE() << "published value of " << element.index << " differs after frame " << frame
                                  << ": " << a << " against " << b;
                    ++mismatches;
                }
            }
            frame += n;
        }
        // The comparison saw sound, not two silent kernels.
        EXPECT_GT(heard, 0.001f);
    }
}
