/*
 * Exercises DSPKernel through RecordingKernel, which notes the stepped updates and clears that
 * reach the engine. A typical test sets a parameter, renders with process and then compares three
 * views of it: the engine's target from getDSPValue, the interface value from getParameter and the
 * per-frame values from checkout. Order matters throughout: stepped changes arrive only with a
 * render call, and ramped ones need rampFrames further frames to settle. The feedback tests add a
 * ParameterBufferList holding a voice's copies of the modulated parameters. The final test runs a
 * host thread against an audio thread.
 */
#include "DSPKernel.h"

#include "AllocationGuard.h"
#include "TestKernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace kerneltest;

namespace
{
// Runs render calls of `block` frames and collects `total` engine values of one parameter.
std::vector<float> renderValues(RecordingKernel& kernel, unsigned long index, unsigned long total,
                                unsigned long block)
{
    std::vector<float> values;
    values.reserve(total);
    while (values.size() < total)
    {
        // The last call is shortened so that exactly `total` values come back: 1181 values in
        // blocks of 256 take four full calls and one of 157 frames.
        const unsigned long n = std::min<unsigned long>(block, total - values.size());
        kernel.process(n, 0, 0);
        const float* buffer = kernel.checkout(index, n);
        values.insert(values.end(), buffer, buffer + n);
    }
    return values;
}

Parameter* param(RecordingKernel& kernel, unsigned long index)
{
    return kernel.getParameters()->getDSPParameter(static_cast<int>(index));
}

// A kernel prepared for playback at 44100 Hz, one render call done (it hands the emptied held
// notes on after set-up), with what construction and that call recorded forgotten.
std::unique_ptr<RecordingKernel> readyKernel(double rate = 44100.0)
{
    auto kernel = std::make_unique<RecordingKernel>();
    kernel->init(2, rate);
    kernel->process(1, 0, 0);
    kernel->updates.clear();
    kernel->events.clear();
    return kernel;
}
} // namespace

TEST(DSPKernel, HostContextStartsAtItsDefaults)
{
    RecordingKernel kernel;
    EXPECT_EQ(kernel.musicalContext.tempo, 120.0);
    EXPECT_EQ(kernel.musicalContext.timeSignatureNumerator, 4.0);
    EXPECT_EQ(kernel.musicalContext.timeSignatureDenominator, 4);
    EXPECT_EQ(kernel.musicalContext.ppqPosition, 0.0);
    EXPECT_FALSE(kernel.transportState.isPlaying);
    EXPECT_EQ(kernel.transportState.samplePosition, 0.0);
    EXPECT_EQ(kernel.transportState.loopStart, 0.0);
    EXPECT_EQ(kernel.transportState.loopEnd, 0.0);
    EXPECT_EQ(kernel.sampleRate, 44100.0);
    EXPECT_EQ(kernel.channels, 2);
    EXPECT_EQ(kernel.rampFrames.load(), 0u);
    EXPECT_EQ(kernel.outputs, nullptr);
    EXPECT_TRUE(kernel.modulationFeedbackOn.load());
    EXPECT_EQ(kernel.getLatency(), 0);
}

TEST(DSPKernel, InitFixesRampLengthAndNyquist)
{
    struct Case
    {
        double rate;
        unsigned long rampFrames;
        float nyquist;
    };
    // The expected lengths are one frame short of 20 ms: 44100 * 0.02 is 882, but the ramp takes
    // 881 frames. A change in how the length is rounded shows up here.
    const Case cases[] = {
        {44100.0, 881, 22050.0f}, {48000.0, 959, 24000.0f}, {96000.0, 1919, 48000.0f}, {22050.0, 440, 11025.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        RecordingKernel kernel;
        kernel.init(1, c.rate);
        EXPECT_EQ(kernel.rampFrames.load(), c.rampFrames);
        EXPECT_EQ(kernel.getParameters()->rampFrames, c.rampFrames);
        EXPECT_EQ(kernel.nyquist, c.nyquist);
        EXPECT_FLOAT_EQ(kernel.inverseNyquist, 1.0f / c.nyquist);
        EXPECT_EQ(kernel.channels, 1);
    }
}

TEST(DSPKernel, SampleRateIsKeptInSinglePrecision)
{
    RecordingKernel kernel;
    kernel.init(2, 44100.123456789);
    // Near 44100 a float moves in steps of 1/256, so the rate is kept as 44100.125. The comparison
    // is exact because widening a float to double loses nothing.
    EXPECT_EQ(kernel.sampleRate, static_cast<double>(static_cast<float>(44100.123456789)));
}

TEST(DSPKernel, DefaultsAreInPlaceBeforeTheFirstRender)
{
    RecordingKernel kernel;
    // Ramped parameters stand at their defaults without ramping up from 0.
    kernel.init(2, 44100.0);
    const auto level = renderValues(kernel, Level, 4, 4);
    for (float v : level)
        EXPECT_EQ(v, 0.5f);
    // Cutoff is held as a note number and converted back to hertz, hence the tolerance. Table
    // answers with its position, 4, and not with the table entry found there.
    EXPECT_FLOAT_EQ(kernel.getParameter(Cutoff), 1000.0f);
    EXPECT_EQ(kernel.getParameter(Table), 4.0f);
    EXPECT_EQ(kernel.getParameter(Switch), 1.0f);
}

TEST(DSPKernel, SteppedDefaultsReachTheEngineClamped)
{
    RecordingKernel kernel;
    // Construction hands every stepped default to the engine at once; Repeat's default (0)
    // lies below its minimum and arrives as 1.
    std::map<unsigned long, float> seen;
    // The map keeps the last value per index, so its size counts distinct parameters and not the
    // number of updates.
    for (const auto& u : kernel.updates)
        seen[u.index] = u.value;
    EXPECT_EQ(seen.size(), 5u); // Mode, Switch, Repeat, Rate, Destination
    EXPECT_EQ(seen.at(Repeat), 1.0f);
    EXPECT_EQ(param(kernel, Repeat)->getDSPValue(), 1.0f);
    EXPECT_EQ(seen.at(Switch), 1.0f);
    EXPECT_EQ(seen.at(Rate), 0.125f); // the default 1/8, as a fraction
}

TEST(DSPKernel, RampedChangeRampsOverTheRampLengthFromTheNextRender)
{
    for (double rate : {44100.0, 48000.0})
    {
        SCOPED_TRACE(rate);
        auto kernel = readyKernel(rate);
        const unsigned long length = kernel->rampFrames;
        kernel->setParameter(Level, 1.0f);
        EXPECT_EQ(param(*kernel, Level)->getDSPValue(), 1.0f); // the target, at once

        // Frame k of the ramp holds 0.5 + k * step, with step = 0.5 / 881 at 44100 Hz. Frame 0
        // still has the old value, and the target is reached at frame `length`, not one frame
        // earlier. Rounding may build up while the ramp runs, so frame `length` is compared with a
        // tolerance; the frames after it must hold the target exactly.
        const auto values = renderValues(*kernel, Level, length + 300, 256);
        const float step = 0.5f / static_cast<float>(length);
        EXPECT_EQ(values[0], 0.5f);
        EXPECT_NEAR(values[length / 2], 0.5f + step * static_cast<float>(length / 2), 1e-5f);
        EXPECT_NEAR(values[length - 1], 1.0f - step, 1e-5f);
        EXPECT_LT(values[length - 1], 1.0f);
        EXPECT_NEAR(values[length], 1.0f, 1e-6f);
        for (unsigned long k = length + 1; k < values.size(); ++k)
            ASSERT_EQ(values[k], 1.0f) << k;
    }
}

TEST(DSPKernel, SteppedChangeWaitsForTheNextRenderAndArrivesOnce)
{
    auto kernel = readyKernel();
    kernel->setParameter(Mode, 1.0f);
    // Two changes before a render call collapse into one update carrying the later value. Until
    // that call getParameter still answers with the old value, unlike a ramped parameter, whose
    // new target can be read at once.
    kernel->setParameter(Mode, 2.0f);
    EXPECT_TRUE(kernel->updates.empty());
    EXPECT_EQ(kernel->getParameter(Mode), 0.0f);

    kernel->process(64, 0, 0);
    ASSERT_EQ(kernel->updates.size(), 1u);
    EXPECT_EQ(kernel->updates[0].index, Mode);
    EXPECT_EQ(kernel->updates[0].value, 2.0f);
    EXPECT_EQ(kernel->getParameter(Mode), 2.0f);

    kernel->process(64, 0, 0);
    EXPECT_EQ(kernel->updates.size(), 1u);
}

TEST(DSPKernel, SteppedValuesAreClampedBeforeTheEngineSeesThem)
{
    struct Case
    {
        unsigned long index;
        float value;
        float engine;
    };
    // NaN ends at the maximum, 3 for Mode. The Switch row sets the value that parameter already
    // has by default and still expects one update, so a repeated value is delivered and not
    // filtered out.
    const Case cases[] = {
        {Mode, 2.0f, 2.0f},
        {Mode, 7.0f, 3.0f},
        {Mode, -4.0f, 0.0f},
        {Mode, std::numeric_limits<float>::quiet_NaN(), 3.0f},
        {Repeat, 0.0f, 1.0f},
        {Switch, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.index << " <- " << c.value);
        // A fresh kernel per row keeps the recorded updates to the one change under test.
        auto kernel = readyKernel();
        kernel->setParameter(c.index, c.value);
        kernel->process(32, 0, 0);
        ASSERT_EQ(kernel->updates.size(), 1u);
        EXPECT_EQ(kernel->updates[0].value, c.engine);
        EXPECT_EQ(param(*kernel, c.index)->getDSPValue(), c.engine);
        EXPECT_EQ(kernel->getParameter(c.index), c.engine);
    }
}

TEST(DSPKernel, SteppedSyncRateHandsTheEngineItsFraction)
{
    struct Case
    {
        float position;
        float fraction;
    };
    // Positions select a fraction: 0 gives 1/16 and 2 gives 3/16. At 2.5 the engine gets 1/4, so a
    // half step goes up and not down. Position 9 lies past the end and gives the same fraction as
    // position 4.
    const Case cases[] = {{0.0f, 0.0625f}, {2.0f, 0.1875f}, {2.5f, 0.25f}, {4.0f, 1.0f}, {9.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        auto kernel = readyKernel();
        kernel->setParameter(Rate, c.position);
        kernel->process(32, 0, 0);
        ASSERT_EQ(kernel->updates.size(), 1u);
        EXPECT_EQ(kernel->updates[0].index, Rate);
        EXPECT_EQ(kernel->updates[0].value, c.fraction);
    }
}

TEST(DSPKernel, RetargetMidRampContinuesFromTheValueReached)
{
    auto kernel = readyKernel();
    const unsigned long length = kernel->rampFrames; // 881
    kernel->setParameter(Level, 1.0f);
    // 441 frames end at ramp frame 440, about 0.7497. One more step gives 0.7503, the value the
    // next frame would have had.
    const auto first = renderValues(*kernel, Level, 441, 441);
    const float reached = first.back() + 0.5f / static_cast<float>(length); // the next frame's value

    kernel->setParameter(Level, 0.0f);
    // The new ramp starts at the value reached and again takes the full length, so its slope is
    // -0.7503 / 881 per frame. Starting from the old target instead would make the output jump.
    const auto second = renderValues(*kernel, Level, length + 64, 64);
    EXPECT_NEAR(second[0], reached, 1e-5f);
    EXPECT_NEAR(second[1] - second[0], -reached / static_cast<float>(length), 1e-6f);
    EXPECT_EQ(second[length + 10], 0.0f);
}

TEST(DSPKernel, RampedValuesAreClampedIntoTheirRange)
{
    struct Case
    {
        unsigned long index;
        float value;
        float target;
        float interfaceValue;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Amount's engine value is its interface value divided by 100: 50 becomes 0.5, and 500 is
    // first limited to 100 and becomes 1. Linear reaches the engine unscaled. NaN takes the upper
    // end of the range, as it does for stepped parameters.
    const Case cases[] = {
        {Level, 0.25f, 0.25f, 0.25f}, {Level, 3.0f, 1.0f, 1.0f},     {Level, -1.0f, 0.0f, 0.0f},
        {Level, nan, 1.0f, 1.0f},     {Amount, 50.0f, 0.5f, 50.0f},  {Amount, 500.0f, 1.0f, 100.0f},
        {Linear, 75.0f, 75.0f, 75.0f}, {Linear, 150.0f, 100.0f, 100.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.index << " <- " << c.value);
        auto kernel = readyKernel();
        kernel->setParameter(c.index, c.value);
        EXPECT_FLOAT_EQ(param(*kernel, c.index)->getDSPValue(), c.target);
        EXPECT_FLOAT_EQ(kernel->getParameter(c.index), c.interfaceValue);
    }
}

TEST(DSPKernel, HertzParametersRampInTheNoteDomain)
{
    struct Case
    {
        float hertz;
        float note;
        float backInHertz;
    };
    // The note is 69 + 12 * log2(hertz / 440), so 440 Hz is 69 and 20 Hz is 69 - 53.513 = 15.487.
    // 30000 Hz is limited to the range's top, 20000 Hz, which is note 135.076.
    const Case cases[] = {
        {6000.0f, 114.23f, 6000.0f},
        {440.0f, 69.0f, 440.0f},
        {20.0f, 15.487f, 20.0f},
        {0.0f, 15.487f, 20.0f},       // 0 Hz counts as note -1500, then the range's low end
        {-5.0f, 15.487f, 20.0f},
        {30000.0f, 135.076f, 20000.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hertz);
        auto kernel = readyKernel();
        kernel->setParameter(Cutoff, c.hertz);
        EXPECT_NEAR(param(*kernel, Cutoff)->getDSPValue(), c.note, 0.005f);
        // The tolerance is relative, since an error in the note number grows in proportion to the
        // frequency when converted back.
        EXPECT_NEAR(kernel->getParameter(Cutoff), c.backInHertz, c.backInHertz * 1e-4f);
    }

    // Halfway through the ramp from 1000 Hz to 6000 Hz the engine stands halfway in notes,
    // far from halfway in hertz.
    auto kernel = readyKernel();
    const float from = param(*kernel, Cutoff)->getDSPValue();
    kernel->setParameter(Cutoff, 6000.0f);
    const float to = param(*kernel, Cutoff)->getDSPValue();
    const auto values = renderValues(*kernel, Cutoff, kernel->rampFrames + 1, 128);
    // 1000 Hz is note 83.21 and 6000 Hz is note 114.23, so the middle is near note 98.72, about
    // 2450 Hz, where a ramp in hertz would stand at 3500.
    const float half = values[kernel->rampFrames / 2];
    EXPECT_NEAR(half, from + (to - from) * static_cast<float>(kernel->rampFrames / 2) / kernel->rampFrames, 0.01f);
    EXPECT_NEAR(values.back(), to, 1e-4f);
}

TEST(DSPKernel, ValueTableParametersTakeTheirTableEntry)
{
    struct Case
    {
        float position;
        float entry;
        float tablePosition;
    };
    // The entry is taken at the nearest position, with 7.5 going up to the entry 80, while the
    // position itself is kept unrounded and reads back as 7.5. Positions are limited to 0 to 15.
    // The rows with 1e30 and NaN need that limit applied before any conversion to an integer,
    // which C++ leaves undefined for such values.
    const Case cases[] = {
        {2.6f, 30.0f, 2.6f},     {-1.0f, 0.0f, 0.0f}, {20.0f, 150.0f, 15.0f}, {7.5f, 80.0f, 7.5f},
        {0.0f, 0.0f, 0.0f},      {1e30f, 150.0f, 15.0f}, {-1e30f, 0.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 150.0f, 15.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        auto kernel = readyKernel();
        kernel->setParameter(Table, c.position);
        EXPECT_EQ(param(*kernel, Table)->getDSPValue(), c.entry);
        EXPECT_FLOAT_EQ(param(*kernel, Table)->tablePosition.load(), c.tablePosition);
        EXPECT_FLOAT_EQ(kernel->getParameter(Table), c.tablePosition);

        // Rendering a little past the ramp length shows that the ramp settles on the entry
        // exactly, not merely close to it.
        const auto values = renderValues(*kernel, Table, kernel->rampFrames + 8, 512);
        EXPECT_EQ(values.back(), c.entry);
    }
}

TEST(DSPKernel, IndicesThatNameNoEngineParameterAreIgnored)
{
    auto kernel = readyKernel();
    // Meter has a feedback slot but takes no values through setParameter or startRamp. For these
    // indices both calls must leave no trace, and getParameter answers 0.
    for (unsigned long index : {static_cast<unsigned long>(Meter), 11ul, 1000ul})
    {
        SCOPED_TRACE(index);
        kernel->setParameter(index, 0.5f);
        kernel->startRamp(index, 0.5f, 10);
        EXPECT_EQ(kernel->getParameter(index), 0.0f);
    }
    kernel->process(16, 0, 0);
    EXPECT_TRUE(kernel->updates.empty());
}

TEST(DSPKernel, ClearRequestIsServedAtTheNextRenderCallOnly)
{
    auto kernel = readyKernel();
    // The request comes from another thread, which is joined before the check, so a count still at
    // 0 shows that the request alone clears nothing. One render call then uses it up, and the
    // second call finds nothing to serve.
    std::thread other([&] { kernel->requestClear(); });
    other.join();
    EXPECT_EQ(kernel->clearCount, 0);
    kernel->process(16, 0, 0);
    EXPECT_EQ(kernel->clearCount, 1);
    kernel->process(16, 0, 0);
    EXPECT_EQ(kernel->clearCount, 1);
}

TEST(DSPKernel, RenderCallAppliesSteppedValuesBeforeServingTheClear)
{
    auto kernel = readyKernel();
    // The clear is requested before the parameter changes, yet the update must come first. The
    // recorded order therefore comes from the render call and not from the order of the requests.
    kernel->requestClear();
    kernel->setParameter(Switch, 0.0f);
    kernel->process(16, 0, 0);
    ASSERT_EQ(kernel->events.size(), 2u);
    EXPECT_STREQ(kernel->events[0], "update");
    EXPECT_STREQ(kernel->events[1], "clear");
}

TEST(DSPKernel, NonZeroThirdArgumentSkipsParameterWork)
{
    auto kernel = readyKernel();
    kernel->setParameter(Mode, 3.0f);
    kernel->setParameter(Level, 1.0f);
    kernel->requestClear();
    // Only the parameter work is skipped; the clear is still served. The change to Mode is not
    // lost but stays pending until the next call with a zero third argument delivers it.
    kernel->process(16, 0, 1);
    EXPECT_TRUE(kernel->updates.empty());
    EXPECT_EQ(kernel->clearCount, 1);
    EXPECT_EQ(kernel->checkout(Level, 4)[0], 0.5f); // no ramp started
    kernel->process(16, 0, 0);
    EXPECT_EQ(kernel->updates.size(), 1u);
}

TEST(DSPKernel, SecondSetUpCallsChangeNothing)
{
    auto kernel = readyKernel();
    ParameterList* list = kernel->getParameters();
    kernel->setParameter(Level, 0.8f);
    kernel->process(16, 0, 0);

    // A repeated initParameters must neither put Level back to its default of 0.5 nor send the
    // stepped values again.
    kernel->initParameters();
    EXPECT_EQ(param(*kernel, Level)->getDSPValue(), 0.8f);
    EXPECT_TRUE(kernel->updates.empty());

    auto other = std::make_unique<TestParameterList>();
    // The kernel keeps the list it already has, so `other` still belongs to the test and is freed
    // at its end.
    kernel->allocParameters(other.get());
    EXPECT_EQ(kernel->getParameters(), list);
    EXPECT_EQ(kernel->feedbackSlots.size(), static_cast<std::size_t>(Count));
}

TEST(DSPKernel, FeedbackSlotsFollowTheFeedbackCounts)
{
    RecordingKernel kernel;
    ASSERT_EQ(kernel.feedbackSlots.size(), static_cast<std::size_t>(Count));
    ASSERT_EQ(kernel.modulatedFlags.size(), static_cast<std::size_t>(Count));
    // Only these four parameters have a slot for feedback values, whereas a modulated flag exists
    // for every index. Code that reads feedbackSlots directly must therefore expect null pointers.
    const std::set<unsigned long> withSlot = {Level, Cutoff, Meter, Amount};
    for (unsigned long i = 0; i < Count; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(kernel.feedbackSlots[i] != nullptr, withSlot.count(i) == 1);
        ASSERT_NE(kernel.modulatedFlags[i], nullptr);
        EXPECT_FALSE(kernel.isModulated(i));
        EXPECT_EQ(kernel.getFeedback(i), 0.0f);
    }

    kernel.setFeedback(Meter, 0.3f);
    EXPECT_EQ(kernel.getFeedback(Meter), 0.3f);
    kernel.setFeedback(Mode, 0.3f); // no slot: dropped
    EXPECT_EQ(kernel.getFeedback(Mode), 0.0f);
    EXPECT_EQ(kernel.getFeedback(Meter, 1), 0.0f);
}

TEST(DSPKernel, DestinationsAreBoundByName)
{
    RecordingKernel kernel;
    // The entries belong to a group shared between kernels. Constructing a kernel is what points
    // them at its parameters.
    const auto& entries = destinationGroup()->entries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].parameter, nullptr); // "None" names no parameter
    EXPECT_EQ(entries[1].parameter, param(kernel, Level));
    EXPECT_EQ(entries[2].parameter, param(kernel, Amount));
}

TEST(DSPKernel, SharedDestinationsOutliveASecondKernel)
{
    auto first = readyKernel();
    {
        // Building the second kernel rebinds the shared entries to its parameters, and those
        // parameters die at the end of this block. Unless its destruction also lets go of the
        // entries, they would dangle.
        RecordingKernel second;
        EXPECT_EQ(destinationGroup()->entries[1].parameter, param(second, Level)); // the latest binding
    }
    // The second kernel's parameters are gone; no shared entry may still point at them.
    for (const auto& entry : destinationGroup()->entries)
        EXPECT_TRUE(entry.parameter == nullptr || entry.parameter == param(*first, Level) ||
                    entry.parameter == param(*first, Amount));

    // The first kernel still marks what its selector chooses.
    ParameterBufferList buffers;
    const std::vector<ParameterElement> elements = {{Level, true}};
    buffers.setModulatedParameters(elements, 1);
    // Position 1 selects entry 1, which is Level. The choice takes effect in this order: process
    // delivers the position, checkOutBuffers fills the buffers, and fillModulationFeedbacks sets
    // the flag.
    first->setParameter(Destination, 1.0f);
    first->process(16, 0, 0);
    first->getParameters()->checkOutBuffers(16, &buffers);
    first->fillModulationFeedbacks(&buffers, elements);
    EXPECT_TRUE(first->isModulated(Level));
}

namespace
{
// A ready kernel together with buffers for one voice, voice 0, in which Level, Cutoff and Amount
// have copies of their own. The same element list goes to setModulatedParameters and later to
// fillModulationFeedbacks.
struct FeedbackFixture
{
    FeedbackFixture() : kernel(readyKernel())
    {
        elements = {{Level, true}, {Cutoff, true}, {Amount, true}};
        buffers.setModulatedParameters(elements, 1);
    }

    // Renders first and checks the buffers out afterwards, so that they hold the values of this
    // call.
    void render(unsigned long n = 64)
    {
        kernel->process(n, 0, 0);
        kernel->getParameters()->checkOutBuffers(n, &buffers);
    }

    std::unique_ptr<RecordingKernel> kernel;
    ParameterBufferList buffers;
    std::vector<ParameterElement> elements;
};
} // namespace

TEST(DSPKernel, FeedbackPublishesModulatedValuesNormalisedOrRaw)
{
    FeedbackFixture f;
    f.kernel->setParameter(Amount, 50.0f);
    // The first call lets Amount's ramp run out. Feedback takes a block's first frame, which in
    // this call still has the value from before the ramp, so a second call is needed to get a
    // block that starts at the target.
    f.render(f.kernel->rampFrames + 10);
    f.render();
    // A route writes into the voice's copy; the published value is the copy's first frame.
    f.buffers.getBuffer(0, Level)[0] = 0.9f;
    f.kernel->fillModulationFeedbacks(&f.buffers, f.elements);

    EXPECT_FLOAT_EQ(f.kernel->getFeedback(Level), 0.9f);                         // (v - 0) / (1 - 0)
    EXPECT_NEAR(f.kernel->getFeedback(Cutoff), noteFromFrequency(1000.0f), 1e-4f); // raw: the note number
    EXPECT_FLOAT_EQ(f.kernel->getFeedback(Amount), 0.75f);                       // (50 + 100) / 200
}

TEST(DSPKernel, FeedbackKeepsItsLastValuesWhileSwitchedOff)
{
    FeedbackFixture f;
    f.render();
    f.kernel->fillModulationFeedbacks(&f.buffers, f.elements);
    EXPECT_FLOAT_EQ(f.kernel->getFeedback(Level), 0.5f);

    // With the switch off, fillModulationFeedbacks leaves the published 0.5 standing although the
    // engine has moved on to 1. Switching it on publishes nothing by itself; the next fill does.
    f.kernel->modulationFeedbackOn = false;
    f.kernel->setParameter(Level, 1.0f);
    f.render(f.kernel->rampFrames + 10);
    f.render();
    f.kernel->fillModulationFeedbacks(&f.buffers, f.elements);
    EXPECT_FLOAT_EQ(f.kernel->getFeedback(Level), 0.5f);

    f.kernel->modulationFeedbackOn = true;
    f.render();
    f.kernel->fillModulationFeedbacks(&f.buffers, f.elements);
    EXPECT_FLOAT_EQ(f.kernel->getFeedback(Level), 1.0f);
}

TEST(DSPKernel, SelectorsMarkTheirChosenParameterAsModulated)
{
    struct Case
    {
        float position;
        bool level;
        bool amount;
    };
    // The rows share one fixture and so build on each other: moving to Amount must drop Level's
    // flag, position 0 must drop both, and the last row shows that a dropped flag can be set
    // again.
    const Case cases[] = {{1.0f, true, false}, {2.0f, false, true}, {0.0f, false, false}, {1.0f, true, false}};
    FeedbackFixture f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        f.kernel->setParameter(Destination, c.position);
        f.render();
        f.kernel->fillModulationFeedbacks(&f.buffers, f.elements);
        EXPECT_EQ(f.kernel->isModulated(Level), c.level);
        EXPECT_EQ(f.kernel->isModulated(Amount), c.amount);
        // Cutoff is among the elements but is no entry of the destination group, so no position
        // marks it.
        EXPECT_FALSE(f.kernel->isModulated(Cutoff));
    }
}

TEST(DSPKernel, RandomizeDrawsValidValuesAndLeavesTheUnrandomisableAlone)
{
    auto kernel = readyKernel();
    std::set<float> switchValues;
    // Mode is the parameter that must never be drawn. The others are expected in the order of
    // dspParameters, which is also the order of the returned pairs.
    std::vector<unsigned long> expectedOrder;
    for (Parameter* p : kernel->getParameters()->dspParameters)
        if (p->index != static_cast<int>(Mode))
            expectedOrder.push_back(static_cast<unsigned long>(p->index));

    // With 300 rounds, a fair draw would practically never leave Switch at a single value, so the
    // check for both values after the loop is not a matter of luck.
    for (int round = 0; round < 300; ++round)
    {
        kernel->fineTuneCalls = 0;
        const auto drawn = kernel->randomize();
        ASSERT_EQ(drawn.size(), expectedOrder.size());
        EXPECT_EQ(kernel->fineTuneCalls, static_cast<int>(drawn.size()));
        EXPECT_EQ(kernel->lastDrawnSize, drawn.size() - 1); // the hook sees the values drawn before it
        for (std::size_t i = 0; i < drawn.size(); ++i)
        {
            const Parameter* p = drawn[i].first;
            const float v = drawn[i].second;
            ASSERT_EQ(static_cast<unsigned long>(p->index), expectedOrder[i]);
            if (p->index == static_cast<int>(Amount))
            {
                EXPECT_EQ(v, 42.0f); // the product's hook has the last word
                continue;
            }
            EXPECT_GE(v, p->minimum) << p->name;
            EXPECT_LE(v, p->maximum) << p->name;
            if (p->unit == UnitOnOff)
            {
                EXPECT_TRUE(v == 0.0f || v == 1.0f) << v;
            }
            if (p->unit == UnitInteger)
            {
                EXPECT_EQ(v, std::round(v)) << p->name;
            }
            if (p->index == static_cast<int>(Switch))
                switchValues.insert(v);
        }
    }
    EXPECT_EQ(switchValues, (std::set<float>{0.0f, 1.0f}));
}

TEST(DSPKernel, RandomizeRequestsAClearForTheNextRender)
{
    auto kernel = readyKernel();
    // The request comes from randomize itself; the test makes none of its own.
    kernel->randomize();
    kernel->process(16, 0, 0);
    EXPECT_EQ(kernel->clearCount, 1);
}

TEST(DSPKernel, RandomGeneratorStaysInsideItsRanges)
{
    // The fixed seed makes the run repeatable. For 200000 even draws the mean typically strays
    // from 0.5 by about 0.0006, so the tolerance of 0.01 leaves ample room.
    RandomGenerator generator(12345);
    double sum = 0.0;
    const int draws = 200000;
    for (int i = 0; i < draws; ++i)
    {
        const float x = generator.nextUnit();
        ASSERT_GE(x, 0.0f);
        // The upper end is excluded: a draw of exactly 1 would fail.
        ASSERT_LT(x, 1.0f);
        ASSERT_LE(generator.nextInt(), RandomGenerator::maximumInt);
        sum += x;
    }
    EXPECT_NEAR(sum / draws, 0.5, 0.01);
}

TEST(DSPKernel, RenderPathNeverAllocates)
{
    FeedbackFixture f;
    f.render(); // first contact with every buffer entry
    f.kernel->fillModulationFeedbacks(&f.buffers, f.elements);

    for (unsigned long block : {1ul, 64ul, 512ul, 4096ul})
    {
        SCOPED_TRACE(block);
        // The changes are queued outside the measured statement, so that the render call has a
        // ramped, a stepped, a table and a selector change plus a clear to work through while
        // allocations are counted.
        f.kernel->setParameter(Level, 0.1f * static_cast<float>(block % 7));
        f.kernel->setParameter(Mode, static_cast<float>(block % 4));
        f.kernel->setParameter(Table, 3.0f);
        f.kernel->setParameter(Destination, 2.0f);
        f.kernel->requestClear();
        EXPECT_NO_ALLOC({
            f.render(block);
            f.kernel->fillModulationFeedbacks(&f.buffers, f.elements);
        });
    }
}

TEST(DSPKernelContract, EmptySlotStopsTheProgram)
{
    // The threadsafe style starts the test program afresh for the child process instead of
    // continuing in a forked copy, which matters because other tests here start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Construction alone must end the program. The pattern is a regular expression, so the escaped
    // dot matches only a full stop.
    EXPECT_DEATH({ RecordingKernel kernel(new TestParameterList(Cutoff)); }, "Parameter not setted\\.");
}

TEST(DSPKernelContract, InitBeforeInitialisingStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The false argument gives a kernel that has not finished its set-up, and the stop is expected
    // from init, not from the constructor.
    EXPECT_DEATH(
        {
            RecordingKernel kernel(new TestParameterList(), false);
            kernel.init(2, 44100.0);
        },
        "You should call allocParameters\\(\\) at the beginning of child constructor and initParameters\\(\\) at "
        "the end of child constructor\\.");
}

// A host thread hammers parameters while the audio thread renders: no change may be lost, the
// engine must end at the value the host holds, and the audio thread must not allocate. The host
// works in rounds: a burst of changes whose last one races with the running render calls, then
// the audio thread lets the ramps finish and checks that the engine holds that last value.
TEST(DSPKernelThreads, HammeredParametersEndAtTheHostsValue)
{
    auto kernel = readyKernel();
    ParameterBufferList buffers;
    constexpr int rounds = 300;
    constexpr int burst = 200;
    constexpr unsigned long block = 64;

    // Both threads work out a round's final values from its number alone, so no expected values
    // have to be passed between them. Cutoff peaks at 100 + 37 * 299 = 11163 Hz, below its upper
    // limit, so clamping never alters it.
    auto finalLevel = [](int round) { return static_cast<float>(round % 97) / 97.0f; };
    auto finalMode = [](int round) { return static_cast<float>(round % 4); };
    auto finalTable = [](int round) { return static_cast<float>(round % 16); };
    auto finalCutoff = [](int round) { return 100.0f + 37.0f * static_cast<float>(round); };

    std::atomic<int> roundsWritten{0};
    std::atomic<int> roundsChecked{0};
    std::atomic<bool> audioStarted{false};
    // These are plain variables because only the audio thread writes them and they are read after
    // it has been joined. Mismatches are counted instead of checked with EXPECT there, since a
    // failure message would itself allocate and spoil the guard's counts.
    int mismatches = 0;
    std::size_t audioAllocations = 0;
    std::size_t audioReleases = 0;

    std::thread audio([&] {
        AllocationGuard guard;
        audioStarted = true;
        while (roundsChecked.load() < rounds)
        {
            kernel->process(block, 0, 0);
            kernel->getParameters()->checkOutBuffers(block, &buffers);
            // Pairs with the release store in the host thread: once the new round number is seen,
            // its final setParameter calls are visible too. While there is no new round, the loop
            // just keeps rendering against the burst.
            const int written = roundsWritten.load(std::memory_order_acquire);
            if (written == roundsChecked.load())
                continue;
            // Every change of the round happened before this point: let the last ramps finish.
            for (unsigned long done = 0; done < kernel->rampFrames + 2 * block; done += block)
            {
                kernel->process(block, 0, 0);
                kernel->getParameters()->checkOutBuffers(block, &buffers);
            }
            const int r = written - 1;
            // The comparisons are exact, and the last frame of the block is the one read. Cutoff
            // is compared as a note number, which avoids the rounding of the way back to hertz.
            const bool ok = kernel->getParameter(Level) == finalLevel(r) && buffers[Level][block - 1] == finalLevel(r) &&
                            kernel->lastUpdate.index == Mode && kernel->lastUpdate.value == finalMode(r) &&
                            kernel->getParameter(Mode) == finalMode(r) &&
                            kernel->getParameter(Table) == finalTable(r) &&
                            buffers[Table][block - 1] == tableEntries()[static_cast<std::size_t>(finalTable(r))] &&
                            buffers[Cutoff][block - 1] == noteFromFrequency(finalCutoff(r));
            if (!ok)
                ++mismatches;
            // This store lets the host start its next burst, so it must come after the checks.
            roundsChecked.store(written);
        }
        audioAllocations = guard.count();
        audioReleases = guard.releases();
    });

    std::thread host([&] {
        // Waiting for the audio thread makes even the first burst overlap with running render
        // calls.
        while (!audioStarted.load())
            std::this_thread::yield();
        for (int r = 0; r < rounds; ++r)
        {
            for (int i = 0; i < burst; ++i)
            {
                kernel->setParameter(Level, static_cast<float>(i % 10) / 10.0f);
                kernel->setParameter(Mode, static_cast<float>((i + 1) % 4));
                kernel->setParameter(Table, static_cast<float>(i % 16));
                kernel->setParameter(Cutoff, 20.0f + static_cast<float>(i * 50));
            }
            kernel->setParameter(Level, finalLevel(r));
            kernel->setParameter(Mode, finalMode(r));
            kernel->setParameter(Table, finalTable(r));
            kernel->setParameter(Cutoff, finalCutoff(r));
            roundsWritten.store(r + 1, std::memory_order_release);
            while (roundsChecked.load() < r + 1)
                std::this_thread::yield();
        }
    });

    host.join();
    audio.join();

    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(audioAllocations, 0u);
    EXPECT_EQ(audioReleases, 0u);
    EXPECT_EQ(kernel->getParameter(Level), finalLevel(rounds - 1));
    EXPECT_EQ(kernel->getParameter(Mode), finalMode(rounds - 1));
    EXPECT_NEAR(kernel->getParameter(Cutoff), finalCutoff(rounds - 1), 0.05f);
}
