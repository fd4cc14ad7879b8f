/*
 * Checks the two block base classes through empty subclasses: the defaults, what init stores, and
 * that clear and process leave the samples as they were. The remaining tests check that a
 * denormal-flushing guard acts only within its scope, also when guards are nested.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessBlock/ProcessBlock.h"
#include "ProcessBlock/ScopedFlushDenormals.h"

namespace
{
struct DemoParameters
{
    float value = 0.0f;
    float* buffer = nullptr;
    bool useBuffer = false;
};

class DemoMulti : public MultiChannelProcessBlock<DemoParameters>
{
};

class DemoMono : public MonoProcessBlock<DemoParameters>
{
};
}

TEST(ProcessBlockFrame, DefaultsBeforeInit)
{
    DemoMulti block;
    EXPECT_EQ(block.sampleRate, 44100.0);
    EXPECT_EQ(block.channels, 2);
    EXPECT_EQ(block.blockSize, 64u);
}

TEST(ProcessBlockFrame, InitStoresChannelsAndRate)
{
    DemoMono block;
    block.init(5, 96000.0);
    EXPECT_EQ(block.channels, 5);
    EXPECT_EQ(block.sampleRate, 96000.0);
    EXPECT_EQ(block.blockSize, 64u);
}

TEST(ProcessBlockFrame, FrameClearAndProcessLeaveBufferUnchanged)
{
    std::vector<float> buffer { 0.5f, -0.25f, 1.0f, 3.0f };
    const std::vector<float> original = buffer;
    DemoMulti multi;
    DemoMono mono;
    DemoParameters p { 2.0f, buffer.data(), true };

    multi.clear();
    multi.process(buffer.data(), buffer.size(), 1, p);
    mono.clear();
    mono.process(buffer.data(), buffer.size(), p);

    EXPECT_EQ(buffer, original);
    EXPECT_EQ(multi.channels, 2);
    EXPECT_EQ(multi.sampleRate, 44100.0);
}

TEST(ScopedFlushDenormals, FlushesInsideScopeAndRestoresAfter)
{
    // The product is about 1e-41, below the smallest normal float (about 1.18e-38) but nonzero as
    // a subnormal. volatile makes the multiplication happen at run time, under the current
    // floating-point mode, instead of being folded by the compiler.
    volatile float tiny = 1e-38f;
    volatile float scale = 1e-3f;
    {
        ScopedFlushDenormals guard;
        const float flushed = tiny * scale;
        EXPECT_EQ(flushed, 0.0f);
        // Denormal inputs read as zero as well.
        volatile float denormal = 1e-41f;
        EXPECT_EQ(denormal * 1.0f, 0.0f);
    }
    const float kept = tiny * scale;
    EXPECT_GT(kept, 0.0f);
    EXPECT_EQ(std::fpclassify(kept), FP_SUBNORMAL);
}

TEST(ScopedFlushDenormals, NestedGuardsRestoreTheOuterMode)
{
    volatile float tiny = 1e-38f;
    volatile float scale = 1e-3f;
    {
        ScopedFlushDenormals outer;
        {
            ScopedFlushDenormals inner;
        }
        // The inner guard has ended by now, so it must have put back the outer guard's flushing
        // mode, not the default one.
        EXPECT_EQ(tiny * scale, 0.0f);
    }
    EXPECT_GT(tiny * scale, 0.0f);
}
