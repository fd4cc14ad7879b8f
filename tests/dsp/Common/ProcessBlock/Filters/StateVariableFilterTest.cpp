#include "ProcessBlock/Filters/FilterStage.h"
#include "ProcessBlock/Filters/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// The biquad of the same inputs (the coefficient table of the biquad's low-pass, high-pass,
// band-pass and notch, K = tan(pi f / fs) and Q = 10^(q / 20)), worked out and run in double
// precision in direct form I, so the reference itself is not blurred by float coefficients.
std::vector<double> biquadReference(const std::vector<float>& input, float hz, float qDb, BiquadFilterType type, int order)
{
    const double k = std::tan(static_cast<double>(static_cast<float>(M_PI * hz / rate)));
    const double q = std::pow(10.0, qDb / 20.0);
    const double norm = 1.0 / (1.0 + k / q + k * k);
    const double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - k / q + k * k) * norm;
    double b0 = 0, b1 = 0, b2 = 0;
    switch (type)
    {
        case BiquadFilterType::highPass: b0 = norm, b1 = -2.0 * norm, b2 = norm; break;
        case BiquadFilterType::bandPass: b0 = k / q * norm, b1 = 0.0, b2 = -k / q * norm; break;
        case BiquadFilterType::notch: b0 = (1.0 + k * k) * norm, b1 = a1, b2 = b0; break;
        default: b0 = k * k * norm, b1 = 2.0 * b0, b2 = b0; break;
    }
    std::vector<double> x(input.begin(), input.end());
    for (int s = 0; s < order; ++s)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : x)
        {
            const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    return x;
}

std::vector<float> uniformNoise(std::size_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x)
        v = uniform(generator);
    return x;
}

float peakOf(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::abs(v));
    return peak;
}
} // namespace

// Held still, every type and order answers as the biquad of the same frequency and Q would.
TEST(StateVariableFilter, HeldStillItMatchesTheBiquad)
{
    struct Case
    {
        BiquadFilterType type;
        float hz;
        float qDb;
        int order;
    };
    const Case cases[] = {
        {BiquadFilterType::lowPass, 1000.0f, 0.0f, 1},     {BiquadFilterType::lowPass, 60.0f, 24.0f, 2},
        {BiquadFilterType::lowPass, 20000.0f, -6.0f, 2},   {BiquadFilterType::highPass, 500.0f, 12.0f, 1},
        {BiquadFilterType::highPass, 8000.0f, 0.0f, 2},    {BiquadFilterType::bandPass, 2000.0f, 6.0f, 1},
        {BiquadFilterType::bandPass, 150.0f, 18.0f, 2},    {BiquadFilterType::notch, 3000.0f, 3.0f, 1},
        {BiquadFilterType::notch, 440.0f, -3.0f, 2},
    };
    const auto input = uniformNoise(4096, 7);
    for (const Case& c : cases)
    {
        StateVariableFilter filter(c.type, c.order, 2);
        filter.init(1, rate);
        std::vector<float> out = input;
        BiquadFilterParameters p;
        p.frequency = c.hz;
        p.q = c.qDb;
        filter.process(out.data(), out.size(), 0, p);
        const auto expected = biquadReference(input, c.hz, c.qDb, c.type, c.order);
        double scale = 0.0;
        for (double v : expected)
            scale = std::max(scale, std::abs(v));
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], expected[i], 1e-4 * std::max(scale, 1.0))
                << "type " << static_cast<int>(c.type) << " at " << c.hz << " Hz, sample " << i;
    }
}

// The coefficient grid runs on across calls: however a run is split into calls, a moving cutoff
// gives the same samples.
TEST(StateVariableFilter, HowCallsSplitDoesNotChangeTheOutput)
{
    const std::size_t n = 8192;
    const auto input = uniformNoise(n, 3);
    std::vector<float> frequency(n), q(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        frequency[i] = 200.0f + 4000.0f * (0.5f + 0.5f * std::sin(static_cast<float>(i) * 0.003f));
        q[i] = (i / 700) % 2 == 0 ? 18.0f : 3.0f;
    }
    auto render = [&](std::size_t callLength, std::size_t firstCall) {
        StateVariableFilter filter(BiquadFilterType::lowPass, 2, 2);
        filter.init(1, rate);
        std::vector<float> out = input;
        for (std::size_t at = 0; at < n;)
        {
            const std::size_t length = std::min(at == 0 ? firstCall : callLength, n - at);
            BiquadFilterParameters p;
            p.frequencyBuffer = frequency.data() + at;
            p.useFrequencyBuffer = true;
            p.qBuffer = q.data() + at;
            p.useQBuffer = true;
            filter.process(out.data() + at, length, 0, p);
            at += length;
        }
        return out;
    };
    const auto reference = render(64, 64);
    for (const auto& [length, first] : {std::pair<std::size_t, std::size_t> {1, 1}, {7, 7}, {100, 100}, {4096, 4096}, {33, 5}})
        EXPECT_EQ(render(length, first), reference) << "calls of " << length << " after a first of " << first;

    // A filter that rested (its grid moved on without filtering) meets the grid where one that ran
    // through silence does. The cutoff holds still over the rest and a little beyond, then moves.
    std::vector<float> later(n);
    for (std::size_t i = 0; i < n; ++i)
        later[i] = i < 1100 ? 1000.0f : frequency[i];
    auto from = [&](std::size_t at) {
        BiquadFilterParameters p;
        p.frequencyBuffer = later.data() + at;
        p.useFrequencyBuffer = true;
        p.qBuffer = q.data() + at;
        p.useQBuffer = true;
        return p;
    };
    StateVariableFilter resting(BiquadFilterType::lowPass, 2, 2);
    resting.init(1, rate);
    resting.skip(1000);
    std::vector<float> afterRest = input;
    resting.process(afterRest.data() + 1000, 3000, 0, from(1000));
    StateVariableFilter running(BiquadFilterType::lowPass, 2, 2);
    running.init(1, rate);
    std::vector<float> afterSilence = input;
    std::fill(afterSilence.begin(), afterSilence.begin() + 1000, 0.0f);
    running.process(afterSilence.data(), 1000, 0, from(0));
    running.process(afterSilence.data() + 1000, 3000, 0, from(1000));
    for (std::size_t i = 1000; i < 4000; ++i)
        ASSERT_EQ(afterRest[i], afterSilence[i]) << i;
}

// A note that wakes a resting filter mid-grid takes its coefficients from its own first sample
// after a refresh, not from the last grid point before the rest, which lies where the owner's calls
// happened to end: the output from the note on is the same however the calls split.
TEST(StateVariableFilter, RefreshAtANoteAfterARestDoesNotDependOnTheCalls)
{
    const std::size_t n = 9000;
    const std::size_t silentFrom = 1500; // the input ends here; the owner rests once the tail has died away
    const std::size_t note = 5030;       // mid-grid
    auto input = uniformNoise(n, 5);
    std::fill(input.begin() + silentFrom, input.begin() + note, 0.0f);
    std::vector<float> frequency(n), q(n, 12.0f);
    for (std::size_t i = 0; i < n; ++i)
        frequency[i] = i < note ? 2000.0f - 1700.0f * static_cast<float>(i) / static_cast<float>(note) : 5000.0f;

    auto render = [&](std::size_t callLength) {
        StateVariableFilter filter(BiquadFilterType::lowPass, 2, 2);
        filter.init(1, rate);
        std::vector<float> out = input;
        auto run = [&](std::size_t at, std::size_t length) {
            BiquadFilterParameters p;
            p.frequencyBuffer = frequency.data() + at;
            p.useFrequencyBuffer = true;
            p.qBuffer = q.data() + at;
            p.useQBuffer = true;
            filter.process(out.data() + at, length, 0, p);
        };
        for (std::size_t at = 0; at < n; at += callLength)
        {
            const std::size_t length = std::min(callLength, n - at);
            const bool noteInCall = note >= at && note < at + length;
            if (at >= silentFrom && at < note && !noteInCall && filter.tailLevel(0) < 1.0e-6f)
            {
                filter.skip(length); // resting
                std::fill(out.begin() + static_cast<long>(at), out.begin() + static_cast<long>(at + length), 0.0f);
                continue;
            }
            if (!noteInCall)
            {
                run(at, length);
                continue;
            }
            run(at, note - at);
            filter.refresh();
            run(note, at + length - note);
        }
        return out;
    };
    const auto reference = render(32);
    for (std::size_t length : {1u, 7u, 100u, 4096u})
    {
        const auto out = render(length);
        float largest = 0.0f;
        for (std::size_t i = note; i < n; ++i)
            largest = std::max(largest, std::abs(out[i] - reference[i]));
        EXPECT_LT(largest, 1e-5f) << "calls of " << length;
    }
}

// The voice filter under fast cutoff modulation stays within a few dB of the loudest response it
// has held still anywhere in the modulation's range: random settings of type, order, resonance
// (up to +24 dB), input levels and square or sine modulation up to 80 Hz. A resonance swept across
// a harmonic rings up beyond its static peak by some dB in any form (up to about 6 dB in these
// trials); the direct form, whose coefficients jump every 64 samples, went tens of dB beyond.
TEST(StateVariableFilter, FastCutoffModulationStaysNearTheStaticPeak)
{
    constexpr float marginDb = 9.0f;
    std::mt19937 generator(2024);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(generator); };
    const std::size_t n = 24000; // half a second
    for (int trial = 0; trial < 40; ++trial)
    {
        const int type = static_cast<int>(generator() % 4);
        const int order = 1 + static_cast<int>(generator() % 2);
        const float resonance = uniform(0.0f, 24.0f);
        const float low = uniform(30.0f, 90.0f);   // note numbers
        const float high = uniform(low, 130.0f);
        const float modulationHz = uniform(2.0f, 80.0f);
        const bool square = generator() % 2 == 0;
        const float oscillatorHz = uniform(40.0f, 800.0f);
        const float level = uniform(0.2f, 1.0f);

        // A saturated saw, as the voice hands the filter after drive and tanh.
        std::vector<float> input(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            const double phase = std::fmod(static_cast<double>(i) * oscillatorHz / rate, 1.0);
            input[i] = static_cast<float>(std::tanh(3.0 * level * (2.0 * phase - 1.0)));
        }
        auto render = [&](auto cutoffAt) {
            FilterStage stage;
            stage.init(1, rate);
            stage.setFilterType(type);
            stage.setFilterOrder(order);
            std::vector<float> out = input, cutoff(512), q(512, resonance);
            for (std::size_t at = 0; at < n; at += 512)
            {
                const std::size_t length = std::min<std::size_t>(512, n - at);
                for (std::size_t i = 0; i < length; ++i)
                    cutoff[i] = cutoffAt(at + i);
                stage.preProcessEnvelope(nullptr, nullptr, nullptr, nullptr, length, {}, nullptr);
                FilterStageParameters p;
                p.cutoff = cutoff.data();
                p.resonance = q.data();
                stage.process(out.data() + at, length, 0, p);
            }
            return peakOf(out);
        };
        float staticPeak = 0.0f;
        for (int k = 0; k <= 8; ++k)
        {
            const float held = low + (high - low) * static_cast<float>(k) / 8.0f;
            staticPeak = std::max(staticPeak, render([held](std::size_t) { return held; }));
        }
        const float moving = render([&](std::size_t i) {
            const double s = std::sin(2.0 * M_PI * modulationHz * static_cast<double>(i) / rate);
            const double x = square ? (s >= 0.0 ? 1.0 : 0.0) : 0.5 + 0.5 * s;
            return static_cast<float>(low + (high - low) * x);
        });
        EXPECT_LE(20.0f * std::log10(moving / staticPeak), marginDb)
            << "trial " << trial << ": type " << type << ", order " << order << ", resonance " << resonance
            << " dB, cutoff " << low << ".." << high << ", " << (square ? "square" : "sine") << " at "
            << modulationHz << " Hz: static peak " << staticPeak << ", moving " << moving;
    }
}
