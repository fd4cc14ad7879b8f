/*
 * Runs each channel through its cascaded sections, with coefficients that change only at certain
 * samples. process cuts a call into stretches that end at grid points, lets update turn frequency
 * and Q into the channel's coefficients, and has run pass the stretch through each active section
 * in turn. The integrator values live in states, the coefficients and the countdown to the next
 * grid point in perChannel. clear and the setters therefore leave the grid alone, refresh and skip
 * leave the ringing alone, and init resets both.
 */
#include "ProcessBlock/Filters/StateVariableFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
// Integrator values this small are silence: no denormals carried into the next call.
constexpr float smallestState = 1.0e-20f;

// NaN and infinity become 0 as well, so a bad input sample cannot stay in the feedback beyond the
// current stretch.
float usable(float x)
{
    return (std::isfinite(x) && std::abs(x) >= smallestState) ? x : 0.0f;
}
} // namespace

StateVariableFilter::StateVariableFilter(BiquadFilterType filterType, int filterOrder, int sectionCount)
    : type(filterType), order(std::clamp(filterOrder, 0, std::max(sectionCount, 0))), sections(std::max(sectionCount, 0))
{
    // Usable before init, at the frame's default channel count.
    init(channels, sampleRate);
}

void StateVariableFilter::init(int newChannels, double newSampleRate)
{
    ProcessBlock::init(newChannels, newSampleRate);
    coefficients.sampleRate = static_cast<float>(newSampleRate);
    const auto count = static_cast<std::size_t>(std::max(newChannels, 0));
    // A new Channel is fresh with untilUpdate at 0, so its first sample computes coefficients.
    perChannel.assign(count, Channel {});
    states.assign(count * static_cast<std::size_t>(sections), Section {});
}

void StateVariableFilter::clear()
{
    std::fill(states.begin(), states.end(), Section {});
}

void StateVariableFilter::clear(unsigned long channel)
{
    if (channel >= perChannel.size())
        return;
    const auto first = states.begin() + static_cast<std::ptrdiff_t>(channel * static_cast<std::size_t>(sections));
    std::fill(first, first + sections, Section {});
}

void StateVariableFilter::setType(BiquadFilterType newType)
{
    if (newType == type)
        return;
    // The coefficients do not depend on the type, which only selects the output mix in run, so
    // nothing needs recomputing here.
    type = newType;
    clear();
}

void StateVariableFilter::setOrder(int newOrder)
{
    newOrder = std::clamp(newOrder, 0, sections);
    // Sections going out of use restart from silence when they come back.
    for (std::size_t c = 0; c < perChannel.size(); ++c)
        for (int s = newOrder; s < order; ++s)
            states[c * static_cast<std::size_t>(sections) + static_cast<std::size_t>(s)] = Section {};
    order = newOrder;
}

const BiquadCoefficients& StateVariableFilter::getCoefficients() const
{
    const float f = perChannel.empty() ? 0.0f : perChannel[0].frequency;
    const float q = perChannel.empty() ? 0.0f : perChannel[0].q;
    // Recomputed on every call into the one mutable member, so a reference returned earlier shows
    // the new values too.
    coefficients.calculateParams(f, q, 0.0f, type);
    return coefficients;
}

float StateVariableFilter::tailLevel(unsigned long channel) const
{
    if (channel >= perChannel.size())
        return 0.0f;
    double level = 0.0;
    // Covers the sections out of use as well; setOrder has zeroed those, so they add nothing.
    for (int s = 0; s < sections; ++s)
    {
        const Section& state = states[channel * static_cast<std::size_t>(sections) + static_cast<std::size_t>(s)];
        level = std::max({ level, static_cast<double>(std::abs(state.s1)), static_cast<double>(std::abs(state.s2)) });
    }
    return static_cast<float>(level);
}

void StateVariableFilter::update(Channel& c, float frequency, float q) const
{
    // Spares the tangent and the power while the inputs hold still; fresh forces the calculation
    // even for equal inputs.
    if (!c.fresh && frequency == c.frequency && q == c.q)
        return;
    // The same prewarped frequency and Q as the biquad's: g = tan(pi f / fs), k = 1 / Q.
    const auto angle = static_cast<float>(M_PI * static_cast<double>(frequency) / sampleRate);
    const double g = std::tan(static_cast<double>(angle));
    const double k = std::pow(10.0, -0.05 * static_cast<double>(q));
    // A frequency between half the sample rate and the full rate gives a negative g and is refused
    // here, as is NaN. fresh is left as it was, so a channel still waiting tries again at the next
    // grid point or call.
    if (!std::isfinite(g) || !std::isfinite(k) || g < 0.0 || k <= 0.0)
        return; // keeps the last usable coefficients
    c.frequency = frequency;
    c.q = q;
    c.fresh = false;
    c.k = k;
    // At a quarter of the sample rate and 0 dB, g and k are both 1, so a1, a2 and a3 all come to
    // 1/3.
    c.a1 = 1.0 / (1.0 + g * (g + k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
}

namespace
{
// One section over n samples in place; Out picks the output from input, band and low.
template <typename Out>
void runSection(float* buffer, unsigned long n, float a1, float a2, float a3, float& state1, float& state2, Out out)
{
    float s1 = state1, s2 = state2;
    for (unsigned long i = 0; i < n; ++i)
    {
        const float v0 = buffer[i];
        // Both outputs need the old s1 and s2, so the states move on only afterwards. From rest
        // with all three coefficients at 1/3, an input of 1 gives v1 = v2 = 1/3 and leaves both
        // states at 2/3; a second 1 gives v2 = 1.
        const float v3 = v0 - s2;
        const float v1 = a1 * s1 + a2 * v3;
        const float v2 = s2 + a2 * s1 + a3 * v3;
        s1 = 2.0f * v1 - s1;
        s2 = 2.0f * v2 - s2;
        buffer[i] = out(v0, v1, v2);
    }
    state1 = s1;
    state2 = s2;
}
} // namespace

void StateVariableFilter::run(float* buffer, unsigned long n, Channel& c, Section* section) const
{
    const auto a1 = static_cast<float>(c.a1), a2 = static_cast<float>(c.a2), a3 = static_cast<float>(c.a3);
    const auto k = static_cast<float>(c.k);
    float s1 = section->s1, s2 = section->s2;
    // The type is chosen once per stretch, not per sample. The high-pass is what remains of the
    // input after the scaled band and the low are taken away; the notch keeps the low.
    switch (type)
    {
        case BiquadFilterType::highPass:
            runSection(buffer, n, a1, a2, a3, s1, s2, [k](float v0, float v1, float v2) { return v0 - k * v1 - v2; });
            break;
        case BiquadFilterType::bandPass:
            // Scaled by k for a 0 dB peak, as the biquad's band-pass.
            runSection(buffer, n, a1, a2, a3, s1, s2, [k](float, float v1, float) { return k * v1; });
            break;
        case BiquadFilterType::notch:
            runSection(buffer, n, a1, a2, a3, s1, s2, [k](float v0, float v1, float) { return v0 - k * v1; });
            break;
        default:
            runSection(buffer, n, a1, a2, a3, s1, s2, [](float, float, float v2) { return v2; });
            break;
    }
    section->s1 = usable(s1);
    section->s2 = usable(s2);
}

void StateVariableFilter::process(float* buffer, unsigned long n, unsigned long channel, BiquadFilterParameters p)
{
    if (channel >= perChannel.size() || n == 0)
        return;
    const float* frequencies = p.useFrequencyBuffer ? p.frequencyBuffer : nullptr;
    const float* qs = p.useQBuffer ? p.qBuffer : nullptr;
    // nextReads and skip use the same rule for the grid; all three have to agree, or the caller
    // prepares the wrong samples.
    const unsigned long grid = blockSize > 0 ? static_cast<unsigned long>(blockSize) : 64;

    Channel& c = perChannel[channel];
    Section* first = states.data() + channel * static_cast<std::size_t>(sections);
    unsigned long i = 0;
    while (i < n)
    {
        if (c.untilUpdate == 0)
        {
            update(c, frequencies != nullptr ? frequencies[i] : p.frequency, qs != nullptr ? qs[i] : p.q);
            c.untilUpdate = grid;
        }
        else if (c.fresh)
        {
            // No coefficients yet, or a refresh asked for them: take the first inputs until the next
            // grid point.
            update(c, frequencies != nullptr ? frequencies[i] : p.frequency, qs != nullptr ? qs[i] : p.q);
        }
        // At least 1, since untilUpdate was refilled above if it was 0. With n = 100, 20 samples
        // left and a grid of 64, the stretches are 20, 64 and 16, which leaves 48 for the next
        // call.
        const unsigned long length = std::min(n - i, c.untilUpdate);
        // Order 0 leaves the signal as it is, while the grid still moves on.
        for (int s = 0; s < order; ++s)
            run(buffer + i, length, c, first + s);
        c.untilUpdate -= length;
        i += length;
    }
}

void StateVariableFilter::refresh()
{
    // untilUpdate stays as it is, so the extra update does not shift the later grid points.
    for (Channel& c : perChannel)
        c.fresh = true;
}

void StateVariableFilter::skip(unsigned long n)
{
    const unsigned long grid = blockSize > 0 ? static_cast<unsigned long>(blockSize) : 64;
    for (Channel& c : perChannel)
    {
        const unsigned long rest = n % grid;
        // untilUpdate lies in 0 .. grid; 0 means an update at the next sample.
        c.untilUpdate = c.untilUpdate >= rest ? c.untilUpdate - rest : c.untilUpdate + grid - rest;
    }
}
