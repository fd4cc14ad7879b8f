/*
 * Measures how audio sounds: gated loudness, peak, a spectrogram in third-octave bands, the
 * spectral centroid, and the likeness of two signals or spectrograms. Loudness runs each channel
 * through two filters and averages the power of overlapping blocks. The spectrogram and the
 * centroid share forEachWindow, which hands them one power spectrum after another.
 * meanLevelDifference works on finished spectrograms, whose levels lie window after window with
 * numBands values each.
 */
#include "SoundMeasures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace
{
constexpr double pi = 3.14159265358979323846;

// A second-order filter that carries its state from sample to sample, so every channel needs a
// fresh one.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    double operator()(double x)
    {
        const double y = b0 * x + z1;
        // z1 needs the old z2, so it must be updated first.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two stages of BS.1770's K-weighting for any sample rate, from the analogue prototypes
// behind the standard's 48 kHz coefficients: a high shelf of about +4 dB above 1.5 kHz (the
// head), then a high-pass at about 38 Hz.
Biquad headShelf(double rate)
{
    // k maps the corner frequency to the sample rate through the bilinear transform, which is why
    // the coefficients are worked out anew for each rate.
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(pi * f0 / rate);
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    Biquad f;
    f.b0 = (vh + vb * k / q + k * k) / a0;
    f.b1 = 2.0 * (k * k - vh) / a0;
    f.b2 = (vh - vb * k / q + k * k) / a0;
    f.a1 = 2.0 * (k * k - 1.0) / a0;
    f.a2 = (1.0 - k / q + k * k) / a0;
    return f;
}

Biquad lowCut(double rate)
{
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(pi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    Biquad f;
    f.b0 = 1.0;
    f.b1 = -2.0;
    f.b2 = 1.0;
    f.a1 = 2.0 * (k * k - 1.0) / a0;
    f.a2 = (1.0 - k / q + k * k) / a0;
    return f;
}

double toLufs(double power)
{
    return power > 0.0 ? -0.691 + 10.0 * std::log10(power) : -std::numeric_limits<double>::infinity();
}

// In-place radix-2 transform of a power-of-two length.
void fft(std::vector<std::complex<double>>& x)
{
    const std::size_t n = x.size();
    // Puts the input in bit-reversed order, with j counting as i does but from the top bit down.
    // For 8 values, index 1 swaps with 4 and 3 with 6; the test i < j keeps a pair from being
    // swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    // Joins transforms of half the length into longer ones, doubling until the whole array is
    // covered. The result is not scaled.
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = -2.0 * pi / (double)length;
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length)
        {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < length / 2; ++k)
            {
                const auto even = x[start + k];
                const auto odd = x[start + k + length / 2] * w;
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
}

// Power spectra of Hann windows over the span (zero beyond its end), one callback per window
// with the squared magnitudes of bins 0 .. size/2.
template <typename Visit>
void forEachWindow(const float* samples, std::size_t numSamples, Visit visit)
{
    constexpr std::size_t size = SoundMeasures::Spectrogram::windowSize;
    constexpr std::size_t hop = SoundMeasures::Spectrogram::hopSize;
    static const std::vector<double> window = [] {
        std::vector<double> w(size);
        for (std::size_t i = 0; i < size; ++i)
            w[i] = 0.5 - 0.5 * std::cos(2.0 * pi * (double)i / (double)size);
        return w;
    }();

    std::vector<std::complex<double>> bins(size);
    std::vector<double> power(size / 2 + 1);
    // One window starts at every hop within the span, so 2 * hop + 1 samples give 3 windows. An
    // empty span still gives one window of zeros, so visitors are called at least once.
    const std::size_t numWindows = std::max<std::size_t>(1, (numSamples + hop - 1) / hop);
    for (std::size_t w = 0; w < numWindows; ++w)
    {
        const std::size_t start = w * hop;
        for (std::size_t i = 0; i < size; ++i)
            bins[i] = start + i < numSamples ? samples[start + i] * window[i] : 0.0;
        fft(bins);
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] = std::norm(bins[k]);
        // The same vector is refilled for the next window, so a visitor must copy what it wants to
        // keep.
        visit(power);
    }
}
} // namespace

namespace SoundMeasures
{
double integratedLoudness(const std::vector<const float*>& channels, std::size_t numFrames, double sampleRate)
{
    // Blocks of 0.4 s start every 0.1 s. At 48000 Hz that is 19200 and 4800 frames, and one second
    // of audio gives 7 blocks.
    const auto block = (std::size_t)std::llround(0.4 * sampleRate);
    const auto step = (std::size_t)std::llround(0.1 * sampleRate);
    if (channels.empty() || block == 0 || numFrames < block)
        return -std::numeric_limits<double>::infinity();

    // Running sums of the weighted squares, summed over the channels.
    std::vector<double> sums(numFrames + 1, 0.0);
    for (const float* channel : channels)
    {
        auto shelf = headShelf(sampleRate);
        auto cut = lowCut(sampleRate);
        double running = 0.0;
        for (std::size_t i = 0; i < numFrames; ++i)
        {
            const double y = cut(shelf(channel[i]));
            running += y * y;
            // sums[i] holds the weighted energy of all channels before frame i, so the energy of a
            // block is a single subtraction, however much the blocks overlap. All channels have
            // the same weight.
            sums[i + 1] += running;
        }
    }

    std::vector<double> powers;
    for (std::size_t start = 0; start + block <= numFrames; start += step)
        powers.push_back((sums[start + block] - sums[start]) / (double)block);

    // Averages the powers, not the levels in LUFS, of the blocks above the gate; 0 means that no
    // block passed.
    const auto gatedMean = [&](double gate) {
        double sum = 0.0;
        std::size_t count = 0;
        for (const double p : powers)
            if (toLufs(p) > gate)
            {
                sum += p;
                ++count;
            }
        return count > 0 ? sum / (double)count : 0.0;
    };
    // The first gate drops blocks of near silence. The mean of the rest sets the second gate 10
    // below it, so a mean of -20 LUFS leaves the blocks above -30 to decide the result.
    const double absolute = gatedMean(-70.0);
    if (!(absolute > 0.0))
        return -std::numeric_limits<double>::infinity();
    return toLufs(gatedMean(toLufs(absolute) - 10.0));
}

float peak(const std::vector<const float*>& channels, std::size_t numFrames)
{
    float result = 0.0f;
    for (const float* channel : channels)
        for (std::size_t i = 0; i < numFrames; ++i)
            result = std::max(result, std::abs(channel[i]));
    return result;
}

double decibels(double gain)
{
    return gain > 0.0 ? 20.0 * std::log10(gain) : -std::numeric_limits<double>::infinity();
}

double Spectrogram::bandCentre(int band)
{
    // Three bands to the octave: band 0 is centred on 50 Hz and band 3 on 100 Hz.
    return 50.0 * std::pow(2.0, band / 3.0);
}

Spectrogram logBandSpectrogram(const float* samples, std::size_t numSamples, double sampleRate, double range)
{
    // Bin k of the band's edges: [centre / 2^(1/6), centre * 2^(1/6)).
    constexpr int bins = Spectrogram::windowSize / 2 + 1;
    // The band of each bin is looked up once, before the windows; bins outside all bands keep -1
    // and are ignored.
    std::vector<int> bandOfBin(bins, -1);
    for (int k = 0; k < bins; ++k)
    {
        const double hz = k * sampleRate / Spectrogram::windowSize;
        for (int b = 0; b < Spectrogram::numBands; ++b)
            if (hz >= Spectrogram::bandCentre(b) * std::pow(2.0, -1.0 / 6.0) && hz < Spectrogram::bandCentre(b) * std::pow(2.0, 1.0 / 6.0))
                bandOfBin[k] = b;
    }

    Spectrogram result;
    std::vector<double> band(Spectrogram::numBands);
    forEachWindow(samples, numSamples, [&](const std::vector<double>& power) {
        std::fill(band.begin(), band.end(), 0.0);
        for (int k = 0; k < bins; ++k)
            if (bandOfBin[k] >= 0)
                band[bandOfBin[k]] += power[k];
        // The small offset keeps the logarithm finite: a band without energy gets -300 dB, which
        // the floor below then limits.
        for (const double p : band)
            result.levels.push_back((float)(10.0 * std::log10(p + 1e-30)));
        ++result.numFrames;
    });

    // The vector cannot be empty here, as forEachWindow visits at least one window. Raising
    // everything to the floor keeps differences far below the loudest level from counting.
    const float loudest = *std::max_element(result.levels.begin(), result.levels.end());
    const float floor = loudest - (float)range;
    for (auto& level : result.levels)
        level = std::max(level, floor);
    return result;
}

double meanLevelDifference(const Spectrogram& a, const Spectrogram& b, double range)
{
    // Only the part that both spectrograms have is compared, from their first window on.
    const std::size_t n = std::min(a.levels.size(), b.levels.size());
    if (n == 0)
        return 0.0;
    const float loudest = std::max(*std::max_element(a.levels.begin(), a.levels.begin() + (long)n),
                                   *std::max_element(b.levels.begin(), b.levels.begin() + (long)n));
    double sum = 0.0;
    std::size_t count = 0;
    // A cell counts if either side is within range of the loudest level of both, so sound missing
    // from one side is seen while cells quiet in both do not dilute the mean.
    for (std::size_t i = 0; i < n; ++i)
        if (std::max(a.levels[i], b.levels[i]) >= loudest - (float)range)
        {
            sum += std::abs(a.levels[i] - b.levels[i]);
            ++count;
        }
    return count > 0 ? sum / (double)count : 0.0;
}

double correlation(const std::vector<float>& a, const std::vector<float>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    if (n == 0)
        return 0.0;
    double meanA = 0.0, meanB = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        meanA += a[i];
        meanB += b[i];
    }
    meanA /= (double)n;
    meanB /= (double)n;
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        // Taking the means off first makes the result independent of a constant offset, and
        // dividing by both energies makes it independent of gain: b = 2 * a + 1 gives 1.
        const double x = a[i] - meanA, y = b[i] - meanB;
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    // A signal that never changes has no energy left after its mean is taken off, so it gives 0
    // instead of a division by zero.
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

double spectralCentroid(const float* samples, std::size_t numSamples, double sampleRate)
{
    double weighted = 0.0, total = 0.0;
    forEachWindow(samples, numSamples, [&](const std::vector<double>& power) {
        for (std::size_t k = 0; k < power.size(); ++k)
        {
            const double hz = (double)k * sampleRate / Spectrogram::windowSize;
            // Bins outside 40 Hz to 16 kHz are left out, so a constant offset or very high content
            // does not pull the centroid.
            if (hz < 40.0 || hz > 16000.0)
                continue;
            const double magnitude = std::sqrt(power[k]);
            weighted += hz * magnitude;
            total += magnitude;
        }
    });
    // Weighted by magnitude over all windows together, so loud windows count more than quiet ones;
    // silence gives 0.
    return total > 0.0 ? weighted / total : 0.0;
}
} // namespace SoundMeasures
