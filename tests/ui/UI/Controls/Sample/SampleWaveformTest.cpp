#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "UI/Controls/Sample/SampleWaveform.h"

using namespace quarzel::ui_test;

namespace
{
constexpr float guard = 1.0e9f;

// n samples 0, 1, 2 ... followed by guard values the waveform must never read.
std::vector<float> rampWithGuard(std::size_t n)
{
    std::vector<float> data(n + 64, guard);
    for (std::size_t i = 0; i < n; ++i)
        data[i] = static_cast<float>(i);
    return data;
}
} // namespace

// Columns of 8000 samples: 10 samples a column for the whole sample, forwards and backwards.
TEST(SampleWaveform, ReducesTheVisiblePartToMinMaxColumns)
{
    auto data = rampWithGuard(8000);
    SampleWaveform waveform;
    waveform.updateSampleBuf(data.data(), 8000);
    ASSERT_FALSE(waveform.isInterpolated());
    const auto& maxima = waveform.getMaxValues();
    const auto& minima = waveform.getMinValues();
    for (std::size_t i : {0u, 1u, 400u, 799u})
    {
        EXPECT_FLOAT_EQ(waveform.getColumnPositions()[i], 10.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(minima[i], 10.0f * static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(maxima[i], 10.0f * static_cast<float>(i) + 9.0f) << i;
    }

    // Reversed, column i covers the 10 samples just below 8000 - 10 i: the last samples first.
    waveform.setReverse(true);
    for (std::size_t i : {0u, 1u, 799u})
    {
        const float top = 8000.0f - 10.0f * static_cast<float>(i);
        EXPECT_FLOAT_EQ(maxima[i], top - 1.0f) << i;
        EXPECT_FLOAT_EQ(minima[i], top - 10.0f) << i;
    }

    // A window over the second half: 5 samples a column from sample 4000.
    waveform.setReverse(false);
    waveform.updateWindow(0.5f, 1.0f);
    EXPECT_FLOAT_EQ(minima[0], 4000.0f);
    EXPECT_FLOAT_EQ(maxima[0], 4004.0f);
    EXPECT_FLOAT_EQ(maxima[799], 7999.0f);
}

// Columns that would reach past the buffer are cut to it, in both directions, at any window.
TEST(SampleWaveform, NeverReadsOutsideTheBuffer)
{
    for (std::size_t n : {1601u, 2000u, 7999u})
        for (bool reverse : {false, true})
            for (auto [ws, we] : {std::pair{0.0f, 1.0f}, {0.3f, 1.0f}, {0.0f, 0.4f}, {0.97f, 1.0f}})
            {
                SCOPED_TRACE(testing::Message() << n << " " << reverse << " " << ws << ".." << we);
                auto data = rampWithGuard(n);
                SampleWaveform waveform;
                waveform.updateSampleBuf(data.data(), static_cast<unsigned long>(n));
                waveform.setReverse(reverse);
                waveform.updateWindow(ws, we);
                for (std::size_t i = 0; i < SampleWaveform::columnsCount; ++i)
                {
                    ASSERT_LT(waveform.getMaxValues()[i], static_cast<float>(n)) << i;
                    ASSERT_GE(waveform.getMaxValues()[i], 0.0f) << i;
                }
            }
}

// Fewer than 2 samples a column: one interpolated sample per column, clamped at both ends.
TEST(SampleWaveform, DeepZoomInterpolatesBetweenSamples)
{
    auto data = rampWithGuard(8000);
    SampleWaveform waveform;
    waveform.updateSampleBuf(data.data(), 8000);
    waveform.updateWindow(0.5f, 0.55f); // 0.5 samples a column
    ASSERT_TRUE(waveform.isInterpolated());
    EXPECT_FLOAT_EQ(waveform.getMaxValues()[0], 4000.0f);
    EXPECT_FLOAT_EQ(waveform.getMaxValues()[1], 4000.5f);
    EXPECT_FLOAT_EQ(waveform.getMaxValues()[799], 4399.5f);

    waveform.updateWindow(0.99f, 1.0f); // positions from 7920: the last ones stop at the last sample
    EXPECT_FLOAT_EQ(waveform.getMaxValues()[799], 7999.0f);
    waveform.setReverse(true);
    waveform.updateWindow(0.0f, 0.05f);
    EXPECT_FLOAT_EQ(waveform.getMaxValues()[0], 7999.0f);
    EXPECT_FLOAT_EQ(waveform.getMaxValues()[2], 7999.0f);
    EXPECT_FLOAT_EQ(waveform.getMaxValues()[3], 7998.5f);
}

// Without a buffer nothing is computed: the columns stay at zero, or at the last sample's.
TEST(SampleWaveform, NullOrEmptyBufferKeepsTheColumns)
{
    SampleWaveform waveform;
    waveform.updateSampleBuf(nullptr, 100);
    waveform.updateWindow(0.2f, 0.4f);
    for (float v : waveform.getMaxValues())
        ASSERT_EQ(v, 0.0f);
    auto data = rampWithGuard(8000);
    waveform.updateSampleBuf(data.data(), 8000);
    const auto kept = waveform.getMaxValues();
    waveform.updateSampleBuf(data.data(), 0);
    waveform.setReverse(true);
    EXPECT_EQ(waveform.getMaxValues(), kept);
}

// The markers move the highlight only: the columns are not read again.
TEST(SampleWaveform, MarkersOnlyAskForARepaint)
{
    auto data = rampWithGuard(8000);
    SampleWaveform waveform;
    waveform.updateSampleBuf(data.data(), 8000);
    waveform.update();
    ASSERT_FALSE(waveform.needsRepaint);
    const auto kept = waveform.getMaxValues();
    data[5] = 1000.0f;
    waveform.setStart(0.2f);
    waveform.setEnd(0.6f);
    EXPECT_TRUE(waveform.needsRepaint);
    EXPECT_EQ(waveform.getMaxValues(), kept);
    waveform.update();
    EXPECT_FALSE(waveform.needsRepaint);
    waveform.setAmplitudeFactor(0.5f);
    EXPECT_TRUE(waveform.needsRepaint);
    EXPECT_EQ(waveform.getMaxValues(), kept);
}

namespace
{
// The filled envelope of an alternating +-a signal, painted 400 x 100.
juce::Image paintSquare(float amplitude, float factor, float start, float end, float windowStart = 0.0f,
                        float windowEnd = 1.0f)
{
    static std::vector<float> data;
    data.assign(4000, 0.0f);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = (i % 2 == 0) ? amplitude : -amplitude;
    TestFrame frame;
    SampleWaveform waveform;
    frame.hold(waveform, {0, 0, 400, 100});
    waveform.updateSampleBuf(data.data(), static_cast<unsigned long>(data.size()));
    waveform.updateWindow(windowStart, windowEnd);
    waveform.setAmplitudeFactor(factor);
    waveform.setStart(start);
    waveform.setEnd(end);
    return paint(waveform);
}

// First and one past the last painted row of column x.
std::pair<int, int> paintedRows(const juce::Image& image, int x)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt(x, y).getAlpha() > 128)
        {
            if (first < 0)
                first = y;
            last = y + 1;
        }
    return {first, last};
}
} // namespace

// Dark grey outside the markers, the blue-white gradient between them (white at the middle).
TEST(SampleWaveform, PaintsTheEnvelopeAndHighlightsBetweenTheMarkers)
{
    const auto image = paintSquare(0.8f, 1.0f, 0.25f, 0.5f);
    EXPECT_GT(shareOf(image, {20, 45, 60, 10}, juce::Colours::darkgrey, 2), 0.95f);
    EXPECT_GT(shareOf(image, {320, 45, 60, 10}, juce::Colours::darkgrey, 2), 0.95f);
    EXPECT_GT(shareOf(image, {110, 49, 80, 2}, Varnik::white, 14), 0.95f);
    // Towards the envelope's edge (0.4 of the height from the middle) the gradient is blue.
    EXPECT_GT(shareOf(image, {110, 10, 80, 3}, Varnik::blue, 12), 0.9f);
    EXPECT_EQ(coverage(image, {0, 0, 400, 5}), 0.0f);
}

// The level scales the drawing: 0 dB reaches the full height, -6 dB about half of it.
TEST(SampleWaveform, AmplitudeFactorScalesTheHeight)
{
    auto full = paintedRows(paintSquare(1.0f, 1.0f, 0.0f, 0.0f), 200);
    EXPECT_LE(full.first, 1);
    EXPECT_GE(full.second, 99);
    auto half = paintedRows(paintSquare(1.0f, std::pow(10.0f, -6.0f / 20.0f), 0.0f, 0.0f), 200);
    EXPECT_NEAR(half.first, 25, 2);
    EXPECT_NEAR(half.second, 75, 2);
}

// Zoomed in below 2 samples a column the drawing is an open line without fill.
TEST(SampleWaveform, InterpolatedDrawingIsAnOpenLine)
{
    static std::vector<float> data(4000, 0.5f);
    TestFrame frame;
    SampleWaveform waveform;
    frame.hold(waveform, {0, 0, 400, 100});
    waveform.updateSampleBuf(data.data(), 4000);
    waveform.updateWindow(0.0f, 0.2f); // 1 sample a column
    ASSERT_TRUE(waveform.isInterpolated());
    const auto image = paint(waveform);
    // The line at 0.5: 25 rows above the middle, over the visible part (the first fifth).
    EXPECT_GT(coverage(image, {10, 24, 60, 2}), 0.9f);
    EXPECT_EQ(coverage(image, {10, 40, 60, 55}), 0.0f);
    EXPECT_EQ(coverage(image, {100, 0, 300, 100}), 0.0f);
}
