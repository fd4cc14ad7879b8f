// The library report's measures on signals whose answers are known: the loudness cases of
// EBU Tech 3341 (sine tones at 1 kHz whose levels and gating give -23.0 LUFS), and spectra of
// sine tones.

#include <gtest/gtest.h>

#include "SoundMeasures.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Stereo tone: both channels alike, each segment a level in dBFS and a length in seconds.
struct Segment
{
    double dbfs;
    double seconds;
};

std::vector<float> tone(double hz, double rate, const std::vector<Segment>& segments)
{
    std::vector<float> x;
    for (const auto& s : segments)
    {
        const double amplitude = std::pow(10.0, s.dbfs / 20.0);
        const auto n = static_cast<std::size_t>(std::llround(s.seconds * rate));
        for (std::size_t i = 0; i < n; ++i)
            x.push_back(static_cast<float>(amplitude * std::sin(2.0 * pi * hz * static_cast<double>(x.size()) / rate)));
    }
    return x;
}

double stereoLoudness(const std::vector<float>& x, double rate)
{
    return SoundMeasures::integratedLoudness({x.data(), x.data()}, x.size(), rate);
}

struct LoudnessCase
{
    const char* name;
    double rate;
    std::vector<Segment> segments;
};

class Loudness : public ::testing::TestWithParam<LoudnessCase>
{
};

// Tech 3341 cases 1, 3, 4 and 5: a steady tone, tones below the relative gate and below the
// absolute gate around it, and a louder middle the gate keeps; at two sample rates, since the
// K-weighting is designed for each.
TEST_P(Loudness, MeetsTheReferenceCases)
{
    const auto& c = GetParam();
    EXPECT_NEAR(stereoLoudness(tone(1000.0, c.rate, c.segments), c.rate), -23.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Tech3341, Loudness,
    ::testing::Values(LoudnessCase{"SteadyTone48k", 48000.0, {{-23.0, 20.0}}},
                      LoudnessCase{"SteadyTone44k", 44100.0, {{-23.0, 20.0}}},
                      LoudnessCase{"RelativeGate", 48000.0, {{-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0}}},
                      LoudnessCase{"AbsoluteGate", 48000.0, {{-72.0, 10.0}, {-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0}, {-72.0, 10.0}}},
                      LoudnessCase{"LouderMiddle44k", 44100.0, {{-26.0, 20.0}, {-20.0, 20.1}, {-26.0, 20.0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoudnessEdges, SilenceAndShortSpansAreMinusInfinity)
{
    const std::vector<float> silence(48000, 0.0f);
    EXPECT_TRUE(std::isinf(stereoLoudness(silence, 48000.0)));
    const auto shortTone = tone(1000.0, 48000.0, {{-10.0, 0.3}});
    EXPECT_TRUE(std::isinf(stereoLoudness(shortTone, 48000.0))) << "shorter than one 400 ms block";
    // One channel of a stereo pair counts half: 3 LU less.
    const auto x = tone(1000.0, 48000.0, {{-23.0, 5.0}});
    EXPECT_NEAR(SoundMeasures::integratedLoudness({x.data()}, x.size(), 48000.0), -26.0, 0.1);
}

TEST(Spectrogram, PutsASineInItsBandAndIgnoresLevel)
{
    const double rate = 48000.0;
    const int band = 13; // 50 Hz x 2^(13/3), about 1008 Hz
    const auto loud = tone(SoundMeasures::Spectrogram::bandCentre(band), rate, {{-6.0, 1.0}});
    const auto soft = tone(SoundMeasures::Spectrogram::bandCentre(band), rate, {{-30.0, 1.0}});
    const auto a = SoundMeasures::logBandSpectrogram(loud.data(), loud.size(), rate);
    const auto b = SoundMeasures::logBandSpectrogram(soft.data(), soft.size(), rate);

    ASSERT_EQ(a.numFrames, (loud.size() + SoundMeasures::Spectrogram::hopSize - 1) / SoundMeasures::Spectrogram::hopSize);
    ASSERT_EQ(a.levels.size(), a.numFrames * SoundMeasures::Spectrogram::numBands);
    const auto* frame = &a.levels[5 * SoundMeasures::Spectrogram::numBands];
    for (int k = 0; k < SoundMeasures::Spectrogram::numBands; ++k)
    {
        if (k != band)
        {
            EXPECT_GT(frame[band] - frame[k], 20.0f) << "band " << k;
        }
    }
    // Level apart, the two spectrograms are the same; a tone an octave up is another.
    EXPECT_GT(SoundMeasures::correlation(a.levels, b.levels), 0.9999);
    const auto octave = tone(2.0 * SoundMeasures::Spectrogram::bandCentre(band), rate, {{-6.0, 1.0}});
    const auto c = SoundMeasures::logBandSpectrogram(octave.data(), octave.size(), rate);
    EXPECT_LT(SoundMeasures::correlation(a.levels, c.levels), 0.5);
}

TEST(Spectrogram, FloorsLevelsFarBelowTheLoudest)
{
    auto x = tone(1000.0, 48000.0, {{0.0, 0.5}});
    x.resize(x.size() + 48000, 0.0f); // a second of silence
    const auto s = SoundMeasures::logBandSpectrogram(x.data(), x.size(), 48000.0, 60.0);
    const float loudest = *std::max_element(s.levels.begin(), s.levels.end());
    const float quietest = *std::min_element(s.levels.begin(), s.levels.end());
    EXPECT_FLOAT_EQ(quietest, loudest - 60.0f);
    EXPECT_FLOAT_EQ(s.levels.back(), loudest - 60.0f);
}

TEST(Spectrogram, DifferenceCountsTheCellsThatSound)
{
    const double rate = 48000.0;
    auto quiet = tone(1000.0, rate, {{-20.0, 0.5}});
    quiet.resize(quiet.size() + 24000, 0.0f); // half a second of silence
    auto louder = tone(1000.0, rate, {{-14.0, 0.5}});
    louder.resize(quiet.size(), 0.0f);
    const auto a = SoundMeasures::logBandSpectrogram(quiet.data(), quiet.size(), rate);
    const auto b = SoundMeasures::logBandSpectrogram(louder.data(), louder.size(), rate);
    EXPECT_EQ(SoundMeasures::meanLevelDifference(a, a), 0.0);
    // 6 dB apart where the tone sounds; the silence lies far below the loudest cell.
    EXPECT_NEAR(SoundMeasures::meanLevelDifference(a, b, 40.0), 6.0, 0.5);

    // A faint second tone that differs counts only within the range.
    auto withFaint = [&](double faintDbfs) {
        auto x = tone(1000.0, rate, {{-20.0, 0.5}});
        const auto faint = tone(4000.0, rate, {{faintDbfs, 0.5}});
        x.insert(x.end(), faint.begin(), faint.end());
        return SoundMeasures::logBandSpectrogram(x.data(), x.size(), rate);
    };
    const auto c = withFaint(-80.0), d = withFaint(-70.0);
    EXPECT_LT(SoundMeasures::meanLevelDifference(c, d, 30.0), 0.01);
    EXPECT_GT(SoundMeasures::meanLevelDifference(c, d, 100.0), 0.1);
}

TEST(Centroid, IsTheFrequencyOfASineAndRisesWithOvertones)
{
    const double rate = 48000.0;
    const auto sine = tone(440.0, rate, {{-12.0, 1.0}});
    // Within 5 %: the window's leakage counts by its magnitude.
    EXPECT_NEAR(SoundMeasures::spectralCentroid(sine.data(), sine.size(), rate), 440.0, 22.0);
    auto richer = sine;
    const auto overtone = tone(1760.0, rate, {{-12.0, 1.0}});
    for (std::size_t i = 0; i < richer.size(); ++i)
        richer[i] += overtone[i];
    EXPECT_NEAR(SoundMeasures::spectralCentroid(richer.data(), richer.size(), rate), 1100.0, 40.0);
    const std::vector<float> silence(4096, 0.0f);
    EXPECT_EQ(SoundMeasures::spectralCentroid(silence.data(), silence.size(), rate), 0.0);
}

TEST(Correlation, OfSeriesThatDoNotVaryIsZero)
{
    EXPECT_EQ(SoundMeasures::correlation({1.0f, 1.0f, 1.0f}, {1.0f, 2.0f, 3.0f}), 0.0);
    EXPECT_NEAR(SoundMeasures::correlation({1.0f, 2.0f, 3.0f}, {3.0f, 2.0f, 1.0f}), -1.0, 1e-12);
}
} // namespace
