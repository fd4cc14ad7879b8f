#include "ProcessBlock/Filters/StateVariableFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
// Integrator values this small are silence: no denormals carried into the next call.
constexpr double smallestState = 1.0e-20;

double usable(double x)
{
    return (std::isfinite(x) && std::abs(x) >= smallestState) ? x : 0.0;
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
    coefficients.calculateParams(f, q, 0.0f, type);
    return coefficients;
}

float StateVariableFilter::tailLevel(unsigned long channel) const
{
    if (channel >= perChannel.size())
        return 0.0f;
    double level = 0.0;
    for (int s = 0; s < sections; ++s)
    {
        const Section& state = states[channel * static_cast<std::size_t>(sections) + static_cast<std::size_t>(s)];
        level = std::max({ level, std::abs(state.s1), std::abs(state.s2) });
    }
    return static_cast<float>(level);
}

void StateVariableFilter::update(Channel& c, float frequency, float q) const
{
    if (!c.fresh && frequency == c.frequency && q == c.q)
        return;
    // The same prewarped frequency and Q as the biquad's: g = tan(pi f / fs), k = 1 / Q.
    const auto angle = static_cast<float>(M_PI * static_cast<double>(frequency) / sampleRate);
    const double g = std::tan(static_cast<double>(angle));
    const double k = std::pow(10.0, -0.05 * static_cast<double>(q));
    if (!std::isfinite(g) || !std::isfinite(k) || g < 0.0 || k <= 0.0)
        return; // keeps the last usable coefficients
    c.frequency = frequency;
    c.q = q;
    c.fresh = false;
    c.k = k;
    c.a1 = 1.0 / (1.0 + g * (g + k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
}

void StateVariableFilter::run(float* buffer, unsigned long n, Channel& c, Section* section) const
{
    // Output = m0 x input + m1 x band + m2 x low; the band-pass is scaled by k for a 0 dB peak, as the
    // biquad's.
    double m0 = 0.0, m1 = 0.0, m2 = 1.0;
    switch (type)
    {
        case BiquadFilterType::highPass:
            m0 = 1.0, m1 = -c.k, m2 = -1.0;
            break;
        case BiquadFilterType::bandPass:
            m0 = 0.0, m1 = c.k, m2 = 0.0;
            break;
        case BiquadFilterType::notch:
            m0 = 1.0, m1 = -c.k, m2 = 0.0;
            break;
        default:
            break;
    }
    const double a1 = c.a1, a2 = c.a2, a3 = c.a3;
    double s1 = section->s1, s2 = section->s2;
    for (unsigned long i = 0; i < n; ++i)
    {
        const double v0 = buffer[i];
        const double v3 = v0 - s2;
        const double v1 = a1 * s1 + a2 * v3;
        const double v2 = s2 + a2 * s1 + a3 * v3;
        s1 = 2.0 * v1 - s1;
        s2 = 2.0 * v2 - s2;
        buffer[i] = static_cast<float>(m0 * v0 + m1 * v1 + m2 * v2);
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
            // No coefficients yet (the grid ran on while the channel rested): take the first inputs
            // until the next grid point.
            update(c, frequencies != nullptr ? frequencies[i] : p.frequency, qs != nullptr ? qs[i] : p.q);
        }
        const unsigned long length = std::min(n - i, c.untilUpdate);
        for (int s = 0; s < order; ++s)
            run(buffer + i, length, c, first + s);
        c.untilUpdate -= length;
        i += length;
    }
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
