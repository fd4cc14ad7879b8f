/*
 * Checks how per-channel controller values become per-frame signals: a setter takes one value for
 * each channel plus a curve amount, and a getter returns a block of frames for one channel.
 * Reading a block also moves that channel's glide forward, so the tests depend on the order and
 * length of their reads. A table pairs each setter with its getter and its ramper, letting the
 * same checks run over the five kinds of value. The remaining tests cover the curve, the
 * independence of channels, retargeting in mid-glide and allocation.
 */
#include "ProcessBlock/Synths/MPEBuffers.h"

#include "AllocationGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
using Values = std::array<float, MPEBuffers::channelCount>;

// The other channels get 0, which is also where a new MPEBuffers starts, so only the chosen
// channel sees a change.
Values only(int channel, float value)
{
    Values v{};
    v[static_cast<std::size_t>(channel)] = value;
    return v;
}

using Setter = void (MPEBuffers::*)(const float*, float);
using Getter = float* (MPEBuffers::*)(unsigned long, unsigned long);

struct Kind
{
    const char* name;
    Setter set;
    Getter get;
    double seconds; // 0: jumps
    // Gives a borrowed pointer into the buffers, valid only while they live; used to read the
    // ramper's change counter.
    ParameterRamper* (*ramper)(MPEBuffers&, int);
};

const Kind kinds[] = {
    {"note-off velocity", &MPEBuffers::setNoteOffVelocities, &MPEBuffers::getNoteOffVelocity, 0.0125,
     [](MPEBuffers& b, int ch) { return b.channelBuffers[ch].noteOffVelocity.get(); }},
    {"pitch bend", &MPEBuffers::setPitchBendPositions, &MPEBuffers::getPitchBendPosition, 0.0125,
     [](MPEBuffers& b, int ch) { return b.channelBuffers[ch].pitchBend.get(); }},
    {"pressure", &MPEBuffers::setPressures, &MPEBuffers::getPressure, 0.08,
     [](MPEBuffers& b, int ch) { return b.channelBuffers[ch].pressure.get(); }},
    {"timbre", &MPEBuffers::setTimbres, &MPEBuffers::getTimbre, 0.0245,
     [](MPEBuffers& b, int ch) { return b.channelBuffers[ch].timbre.get(); }},
    {"extra modulation", &MPEBuffers::setExtraModulations, &MPEBuffers::getExtraModulation, 0.0,
     [](MPEBuffers& b, int ch) { return b.channelBuffers[ch].extraModulation.get(); }},
};

// Frames until the glide of a 0 -> 1 change arrives at 1 (within float rounding), read in
// blocks of `block`. One frame before its end a glide of L frames stands 1/L below.
unsigned long framesToArrive(MPEBuffers& buffers, const Kind& kind, unsigned long block)
{
    const Values v = only(5, 1.0f);
    (buffers.*kind.set)(v.data(), 0.0f);
    unsigned long frame = 0;
    // The limit ends the search if the value never arrives. With blocks of 64 it allows 6400
    // frames, more than the longest glide expected here, 3840.
    for (int call = 0; call < 100; ++call)
    {
        const float* out = (buffers.*kind.get)(5, block);
        for (unsigned long i = 0; i < block; ++i, ++frame)
            if (out[i] >= 1.0f - 1e-6f)
                return frame;
    }
    // An impossible frame number, so a glide that never arrives fails the comparison instead of
    // passing for a long one.
    return ~0ul;
}
} // namespace

TEST(MPEBuffers, PitchBendGlidesOverItsRampLength)
{
    MPEBuffers buffers;
    const Values v = only(3, 0.5f);
    buffers.setPitchBendPositions(v.data(), 0.0f);

    // Runs on across the calls: the glide has to continue over the block edges at 256 and 512 and
    // end inside the third block.
    unsigned long k = 0;
    for (int call = 0; call < 4; ++call)
    {
        const float* out = buffers.getPitchBendPosition(3, 256);
        for (unsigned long i = 0; i < 256; ++i, ++k)
        {
            // Frame 0 still has the old value and frame 551 is the first on the target, which must
            // be met exactly, not just closely.
            if (k < 551)
                ASSERT_NEAR(out[i], static_cast<float>(k) * 0.5f / 551.0f, 1e-6f) << k;
            else
                ASSERT_EQ(out[i], 0.5f) << k;
        }
    }
}

TEST(MPEBuffers, RampLengthsFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        unsigned long noteOff, pitch, pressure, timbre;
    };
    // Lengths are whole frames: 0.0125 s at 44100 Hz is 551.25, giving 551, and 0.0245 s is
    // 1080.45, giving 1080.
    const Case cases[] = {{44100.0, 551, 551, 3528, 1080}, {48000.0, 600, 600, 3840, 1176}};
    for (const auto& c : cases)
    {
        // Same order as the kinds table, since both are indexed by i. The last entry is 0 because
        // a jump is on its target at the first frame.
        const unsigned long expected[] = {c.noteOff, c.pitch, c.pressure, c.timbre, 0};
        for (std::size_t i = 0; i < std::size(kinds); ++i)
        {
            SCOPED_TRACE(testing::Message() << c.rate << " " << kinds[i].name);
            MPEBuffers buffers;
            buffers.init(c.rate);
            EXPECT_EQ(framesToArrive(buffers, kinds[i], 64), expected[i]);
        }
    }
}

TEST(MPEBuffers, ExtraModulationJumps)
{
    MPEBuffers buffers;
    const Values v = only(0, 0.7f);
    buffers.setExtraModulations(v.data(), 0.0f);
    const float* out = buffers.getExtraModulation(0, 128);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(out[i], 0.7f) << i;
}

TEST(MPEBuffers, EqualValuesHandNothingOver)
{
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        MPEBuffers buffers;
        Values v{};
        for (int ch = 0; ch < MPEBuffers::channelCount; ++ch)
            v[static_cast<std::size_t>(ch)] = 0.05f * static_cast<float>(ch);
        (buffers.*kind.set)(v.data(), 0.0f);
        // Counters are compared before and after a repeated set. No block is read in between, so
        // the glides have not moved and equality must be judged on the values handed over.
        std::array<int, MPEBuffers::channelCount> counters{};
        for (int ch = 0; ch < MPEBuffers::channelCount; ++ch)
            counters[static_cast<std::size_t>(ch)] = kind.ramper(buffers, ch)->changeCounter.load();
        EXPECT_EQ(counters[0], 0); // channel 0 was handed 0, its value already
        EXPECT_EQ(counters[1], 1);

        (buffers.*kind.set)(v.data(), 0.0f);
        for (int ch = 0; ch < MPEBuffers::channelCount; ++ch)
            EXPECT_EQ(kind.ramper(buffers, ch)->changeCounter.load(), counters[static_cast<std::size_t>(ch)]) << ch;
    }
}

TEST(MPEBuffers, CurveBendsTheValues)
{
    struct Case
    {
        float curve;
        float in;
        float out;
    };
    // The curve acts on the magnitude and keeps the sign: with 0.5, an input of 0.5 gives 0.25 and
    // -0.5 gives -0.25, while 0 and both ends stay put. A curve of 0 passes even 47.5 through
    // unchanged.
    const Case cases[] = {
        {0.5f, 0.5f, 0.25f}, {0.5f, -0.5f, -0.25f}, {0.5f, 1.0f, 1.0f},  {0.5f, -1.0f, -1.0f},
        {-0.5f, 0.5f, 0.75f}, {0.0f, 0.3f, 0.3f},   {0.0f, 47.5f, 47.5f}, {0.5f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve << " value " << c.in);
        MPEBuffers buffers;
        const Values v = only(2, c.in);
        // Extra modulation has no glide, so a single frame already shows the curved value.
        buffers.setExtraModulations(v.data(), c.curve);
        EXPECT_NEAR(buffers.getExtraModulation(2, 1)[0], c.out, 1e-6f);
    }
}

TEST(MPEBuffers, FullCurveAmountStaysFinite)
{
    for (float curve : {1.0f, -1.0f})
    {
        for (float value : {1.0f, -1.0f, 0.5f, 0.0f})
        {
            SCOPED_TRACE(testing::Message() << "curve " << curve << " value " << value);
            MPEBuffers buffers;
            const Values v = only(4, value);
            buffers.setExtraModulations(v.data(), curve);
            EXPECT_TRUE(std::isfinite(buffers.getExtraModulation(4, 1)[0]));
        }
    }
}

TEST(MPEBuffers, ChannelsAreIndependent)
{
    MPEBuffers buffers;
    const Values v = only(0, 1.0f);
    buffers.setPressures(v.data(), 0.0f);
    // Moves the glide on by 64 frames. Without this read, the final check would see frame 0 of the
    // glide, which is still 0.
    buffers.getPressure(0, 64);
    for (int ch = 1; ch < MPEBuffers::channelCount; ++ch)
    {
        const float* out = buffers.getPressure(static_cast<unsigned long>(ch), 64);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(out[i], 0.0f) << ch;
    }
    EXPECT_GT(buffers.getPressure(0, 64)[0], 0.0f);
}

TEST(MPEBuffers, StreamOfChangesMakesOneContinuousGlide)
{
    MPEBuffers buffers;
    Values v = only(1, 1.0f);
    buffers.setPitchBendPositions(v.data(), 0.0f);
    // Frame 99 of the rise, about 99/551 = 0.180. The new glide should then open near 100/551 =
    // 0.181 before turning down towards -1.
    const float before = buffers.getPitchBendPosition(1, 100)[99];
    v = only(1, -1.0f);
    buffers.setPitchBendPositions(v.data(), 0.0f);
    const float* out = buffers.getPitchBendPosition(1, 4);
    const float stepBefore = 1.0f / 551.0f;
    // The new glide starts one step on from where the old one stood.
    EXPECT_NEAR(out[0], before + stepBefore, 1e-5f);
    EXPECT_LT(out[1], out[0]);
}

TEST(MPEBuffers, SettersAndGettersNeverAllocate)
{
    MPEBuffers buffers;
    Values v = only(9, 0.25f);
    // The buffers are built before the guarded block, so only setting and reading are measured.
    // The nonzero curve brings the bending into the check too.
    EXPECT_NO_ALLOC({
        for (const auto& kind : kinds)
        {
            (buffers.*kind.set)(v.data(), 0.3f);
            for (unsigned long ch = 0; ch < 16; ++ch)
                (buffers.*kind.get)(ch, 4096);
        }
    });
}
