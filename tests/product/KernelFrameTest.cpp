// The kernel frame over the product's own 77-entry parameter list.

#include "Instrument/InstrumentDSPKernel.h"
#include "KivoParameterList.h"
#include "ModulationDestinations.h"

#include "AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{
using K = KivoParameterList;

// A kernel with no sound of its own: it records what the frame hands to the engine, so the tests
// can check values, their order and their number. `engine` logs the updates in order, `lastValue`
// keeps the latest one for each index.
class FrameKernel : public InstrumentDSPKernel
{
public:
    FrameKernel()
    {
        // Must come before the parameters are set up: with no capacity, updateParameter would drop
        // the defaults from the log.
        engine.reserve(1024);
        allocParameters(new KivoParameterList());
        initParameters();
    }

    void clear() override {}
    void updateParameter(unsigned long index, float value) override
    {
        // Logging stops at the reserved capacity instead of growing, because a reallocation here
        // would count as an allocation of the render path under EXPECT_NO_ALLOC. `lastValue` is
        // still written after that.
        if (engine.size() < engine.capacity())
            engine.push_back({index, value});
        lastValue[index] = value;
    }

    struct Update
    {
        unsigned long index;
        float value;
    };
    std::vector<Update> engine;
    float lastValue[K::ParameterCount] = {};
};

Parameter* param(FrameKernel& k, unsigned long index)
{
    return k.getParameters()->getDSPParameter(static_cast<int>(index));
}
} // namespace

TEST(KernelFrame, ProductListGetsItsSlotsAndRampLength)
{
    FrameKernel kernel;
    kernel.init(2, 44100.0);
    // 20 ms at 44100 Hz are 882 frames and the ramp is one shorter, just as it is 959 for 960
    // frames at 48 kHz.
    EXPECT_EQ(kernel.rampFrames.load(), 881u);
    ASSERT_EQ(kernel.feedbackSlots.size(), 77u);
    // The slot vector spans the whole list, but only meters and parameters that publish a
    // modulated value own a slot; the others hold null, so a reader has to check.
    for (unsigned long index : {K::Peak, K::LfoMeter, K::Volume, K::FilterCutoff, K::LfoAmount2})
        EXPECT_NE(kernel.feedbackSlots[index], nullptr) << index;
    for (unsigned long index : {K::PitchBendRange, K::AmpAttack, K::EnvelopeDestination1})
        EXPECT_EQ(kernel.feedbackSlots[index], nullptr) << index;
}

TEST(KernelFrame, ArpeggiatorRepeatNeverReachesTheEngineBelowItsMinimum)
{
    FrameKernel kernel;
    EXPECT_EQ(kernel.lastValue[K::ArpeggiatorRepeat], 1.0f);
    EXPECT_EQ(param(kernel, K::ArpeggiatorRepeat)->getDSPValue(), 1.0f);

    kernel.init(2, 44100.0);
    // Drops what construction and init logged, so that the single entry expected below can only
    // come from the change to 0.
    kernel.engine.clear();
    kernel.setParameter(K::ArpeggiatorRepeat, 0.0f); // the host's start-up default
    kernel.process(64, 0, 0);
    ASSERT_EQ(kernel.engine.size(), 1u);
    EXPECT_EQ(kernel.engine[0].value, 1.0f);
}

TEST(KernelFrame, EveryDestinationIsBoundToTheParameterOfItsName)
{
    FrameKernel kernel;
    for (EModulator kind : {ModulatorLfo, ModulatorEnvelope, ModulatorController})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        for (const auto& entry : ModulationDestinations::getInstance(kind)->entries)
        {
            // These two destinations have no parameter behind them and must stay unbound.
            if (entry.name == "None" || entry.name == "Pitch")
            {
                EXPECT_EQ(entry.parameter, nullptr) << entry.name;
                continue;
            }
            ASSERT_NE(entry.parameter, nullptr) << entry.name;
            EXPECT_EQ(entry.parameter->name, entry.name);
            // Compares pointers, since an equal name alone would also fit a parameter that belongs
            // to another kernel's list.
            EXPECT_EQ(entry.parameter, kernel.getParameters()->getParameter(entry.name));
        }
    }
}

TEST(KernelFrame, ProductValuesReachTheEngineInTheirDomains)
{
    FrameKernel kernel;
    kernel.init(2, 44100.0);
    // Defaults: 6000 Hz as a note, the LFO's 1/2 from its rate table, -6 dB as is.
    EXPECT_NEAR(param(kernel, K::FilterCutoff)->getDSPValue(), 114.23f, 0.005f);
    // The way back from the note to Hz: 69 + 12 x log2(6000 / 440) = 114.23. The logarithm and its
    // inverse round in float, hence the tolerance.
    EXPECT_NEAR(kernel.getParameter(K::FilterCutoff), 6000.0f, 0.5f);
    EXPECT_EQ(param(kernel, K::LfoSyncRate)->getDSPValue(), 0.5f);
    EXPECT_EQ(kernel.getParameter(K::LfoSyncRate), 8.0f);
    EXPECT_EQ(param(kernel, K::ArpeggiatorSyncRate)->getDSPValue(), 0.0625f);
    EXPECT_EQ(kernel.getParameter(K::Volume), -6.0f);

    // No render call is needed here: setParameter makes the converted target readable at once.
    // Position 0 of the LFO's table is 128, position 8 is 0.5.
    kernel.setParameter(K::LfoSyncRate, 0.0f);
    EXPECT_EQ(param(kernel, K::LfoSyncRate)->getDSPValue(), 128.0f);
    kernel.setParameter(K::Osc1Fine, 25.0f);
    EXPECT_FLOAT_EQ(param(kernel, K::Osc1Fine)->getDSPValue(), 0.25f);
    EXPECT_FLOAT_EQ(kernel.getParameter(K::Osc1Fine), 25.0f);
}

TEST(KernelFrame, RandomizeLeavesTheUnrandomisableListAlone)
{
    FrameKernel kernel;
    kernel.init(2, 44100.0);
    const auto skipped = kernel.getParameters()->getUnrandomizable();
    ASSERT_EQ(skipped.size(), 15u);
    const std::set<unsigned long> skip(skipped.begin(), skipped.end());

    for (int round = 0; round < 50; ++round)
    {
        const auto drawn = kernel.randomize();
        // dspParameters holds 75 entries, so exactly 60 must be drawn; a missing or an extra one
        // fails.
        ASSERT_EQ(drawn.size(), 75u - 15u);
        for (const auto& [p, v] : drawn)
        {
            ASSERT_EQ(skip.count(static_cast<unsigned long>(p->index)), 0u) << p->name;
            EXPECT_GE(v, p->minimum) << p->name;
            EXPECT_LE(v, p->maximum) << p->name;
            EXPECT_FALSE(std::isnan(v)) << p->name;
        }
    }
}

TEST(KernelFrame, DefaultEnvelopeRouteMarksTheCutoffAsModulated)
{
    FrameKernel kernel;
    kernel.init(2, 44100.0);
    ParameterBufferList buffers;
    const std::vector<ParameterElement> elements = {{K::FilterCutoff, true}, {K::Volume, true}};
    buffers.setModulatedParameters(elements, 1);
    kernel.process(64, 0, 0);
    // The order matters: process first, then the checkout that fills the buffers, then the
    // feedback that reads them.
    kernel.getParameters()->checkOutBuffers(64, &buffers);
    kernel.fillModulationFeedbacks(&buffers, elements);

    EXPECT_TRUE(kernel.isModulated(K::FilterCutoff));   // EnvelopeDestination1 defaults to FilterCutoff
    EXPECT_TRUE(kernel.isModulated(K::VibratoAmount));  // ModWheelDestination1 defaults to VibratoAmount
    // Volume is in the element list too, but no default route points at it, so being listed is not
    // enough to count as modulated.
    EXPECT_FALSE(kernel.isModulated(K::Volume));
    // FilterCutoff publishes raw: its note; Volume normalised through its conversion pair.
    EXPECT_NEAR(kernel.getFeedback(K::FilterCutoff), 114.23f, 0.005f);
    const float volume = kernel.getFeedback(K::Volume);
    EXPECT_GT(volume, 0.0f);
    EXPECT_LT(volume, 1.0f);
}

TEST(KernelFrame, AllParametersChangingEveryRenderNeverAllocates)
{
    FrameKernel kernel;
    kernel.init(2, 44100.0);
    ParameterBufferList buffers;
    // One render and checkout outside the guard, so that buffers sized on first use are not
    // counted.
    kernel.process(64, 0, 0);
    kernel.getParameters()->checkOutBuffers(64, &buffers);

    const auto& parameters = kernel.getParameters()->dspParameters;
    ASSERT_EQ(parameters.size(), 75u);
    for (int round = 0; round < 8; ++round)
    {
        for (Parameter* p : parameters)
        {
            // Alternating between a quarter and three quarters of the range gives a new target
            // each round, for example 25 and then 75 on 0..100.
            const float fraction = round % 2 == 0 ? 0.25f : 0.75f;
            kernel.setParameter(static_cast<unsigned long>(p->index), p->minimum + fraction * (p->maximum - p->minimum));
        }
        // Only rendering and checkout are guarded, not setParameter. 512 frames are fewer than the
        // ramp's 881, so ramps are still under way when the next round sets new targets.
        EXPECT_NO_ALLOC({
            kernel.process(512, 0, 0);
            kernel.getParameters()->checkOutBuffers(512, &buffers);
        });
    }
}
