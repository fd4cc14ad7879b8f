/*
 * Measures rendered audio held in a juce buffer: levels, peaks, note onsets and the pitch of a
 * tone. The span-based functions first bring their range inside the buffer through one shared
 * helper, so callers may pass ranges that run past either end. The energy profile instead pays
 * once for a running sum and then answers level queries by subtraction. Nothing is shared between
 * calls, and silent or empty input gives zero, an empty list or no value rather than an error.
 */
#include "AudioAnalysis.h"

#include <cmath>

namespace
{
struct Span
{
    int start;
    int end;
};

// The start is limited first because it is the lower bound for the end, so a reversed range
// becomes empty instead of negative. With 100 frames, 120 to 150 becomes 100 to 100.
Span clip(const juce::AudioBuffer<float>& audio, int start, int end)
{
    const int n = audio.getNumSamples();
    start = juce::jlimit(0, n, start);
    end = juce::jlimit(start, n, end);
    return { start, end };
}
} // namespace

namespace AudioAnalysis
{
double getRms(const juce::AudioBuffer<float>& audio, int start, int end)
{
    const auto span = clip(audio, start, end);
    const int length = span.end - span.start;
    if (length == 0 || audio.getNumChannels() == 0)
        return 0.0;
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* x = audio.getReadPointer(ch);
        for (int i = span.start; i < span.end; ++i)
            sum += (double)x[i] * (double)x[i];
    }
    // The squares of all channels went into one sum, so the divisor is frames times channels; the
    // early return keeps it from being zero.
    return std::sqrt(sum / ((double)length * audio.getNumChannels()));
}

float getPeak(const juce::AudioBuffer<float>& audio, int start, int end)
{
    const auto span = clip(audio, start, end);
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* x = audio.getReadPointer(ch);
        for (int i = span.start; i < span.end; ++i)
            peak = std::max(peak, std::abs(x[i]));
    }
    return peak;
}

EnergyProfile::EnergyProfile(const juce::AudioBuffer<float>& audio, int channel)
{
    const int n = audio.getNumSamples();
    // One entry more than there are frames, so a span ending at the last frame needs no special
    // case. A channel that does not exist leaves the zeros in place and reads as silence.
    sums.assign((size_t)n + 1, 0.0);
    if (channel < 0 || channel >= audio.getNumChannels())
        return;
    const float* x = audio.getReadPointer(channel);
    for (int i = 0; i < n; ++i)
        sums[(size_t)i + 1] = sums[(size_t)i] + (double)x[i] * (double)x[i];
}

double EnergyProfile::getRms(int start, int end) const
{
    const int n = (int)sums.size() - 1;
    start = juce::jlimit(0, n, start);
    end = juce::jlimit(start, n, end);
    if (end == start)
        return 0.0;
    // Rounding can leave a tiny negative difference over silence.
    return std::sqrt(std::max(0.0, sums[(size_t)end] - sums[(size_t)start]) / (double)(end - start));
}

std::vector<int> findOnsets(const juce::AudioBuffer<float>& audio, int start, int end, const OnsetSettings& settings)
{
    const auto span = clip(audio, start, end);
    std::vector<int> onsets;
    // A tenth in amplitude is 20 dB: the default threshold of 0.0001 gives 0.00001.
    const float silence = settings.threshold * 0.1f;
    bool armed = true; // the start of the span counts as silence
    int quietFrames = 0;
    for (int i = span.start; i < span.end; ++i)
    {
        float level = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            level = std::max(level, std::abs(audio.getSample(ch, i)));
        if (level > settings.threshold)
        {
            if (armed)
                onsets.push_back(i);
            // Disarming on each loud frame makes a sustained note count once, however often its
            // waveform crosses the threshold.
            armed = false;
            quietFrames = 0;
        }
        else if (level <= silence)
        {
            // Samples between the two levels (a note starting on a zero crossing) neither
            // count as silence nor take back a silence already long enough.
            if (++quietFrames >= settings.gap)
                armed = true;
        }
        else
        {
            // The quiet frames must be consecutive, so the count restarts here, while an already
            // armed detector stays armed.
            quietFrames = 0;
        }
    }
    return onsets;
}

std::optional<double> estimatePitch(const juce::AudioBuffer<float>& audio, int start, int end, double sampleRate,
                                    double minHz, double maxHz)
{
    const auto span = clip(audio, start, end);
    const int length = span.end - span.start;
    // Written as a negation so that NaN limits are refused too.
    if (audio.getNumChannels() == 0 || !(minHz > 0.0 && maxHz > minHz))
        return std::nullopt;

    // A lag is a period in frames, so the highest frequency gives the shortest: 48000 Hz and 4000
    // Hz give 12. The minimum of 2 keeps the left neighbour of a peak off lag 0, where a signal
    // matches itself perfectly.
    const int minLag = juce::jmax(2, (int)std::floor(sampleRate / maxHz));
    const int maxLag = juce::jmin((int)std::ceil(sampleRate / minHz), length / 2);
    if (maxLag <= minLag + 2)
        return std::nullopt;

    // Every lag compares the same number of frames, so the correlations are comparable.
    const float* x = audio.getReadPointer(0, span.start);
    const int compared = length - maxLag;
    std::vector<double> correlation((size_t)maxLag + 2, 0.0);
    double energyAtZero = 0.0;
    for (int i = 0; i < compared; ++i)
        energyAtZero += (double)x[i] * (double)x[i];
    if (energyAtZero <= 0.0)
        return std::nullopt;

    // Since compared + maxLag equals length, the second condition keeps x[i + lag] inside the span
    // and makes maxLag the last lag computed.
    for (int lag = minLag - 1; lag <= maxLag + 1 && lag + compared <= length; ++lag)
    {
        double product = 0.0;
        double energyAtLag = 0.0;
        for (int i = 0; i < compared; ++i)
        {
            product += (double)x[i] * (double)x[i + lag];
            energyAtLag += (double)x[i + lag] * (double)x[i + lag];
        }
        // Dividing by the energies of both stretches keeps the result between -1 and 1, so a
        // decaying note is not marked down for getting quieter.
        correlation[(size_t)lag] = energyAtLag > 0.0 ? product / std::sqrt(energyAtZero * energyAtLag) : 0.0;
    }

    // Local maxima only: the slope down from lag 0 is not a period.
    std::vector<int> peaks;
    double best = 0.0;
    // A peak needs its right neighbour computed as well, which ends this search one lag before the
    // previous loop.
    for (int lag = minLag; lag <= maxLag && lag + 1 + compared <= length; ++lag)
    {
        const double c = correlation[(size_t)lag];
        if (c > correlation[(size_t)lag - 1] && c >= correlation[(size_t)lag + 1])
        {
            peaks.push_back(lag);
            best = std::max(best, c);
        }
    }
    if (peaks.empty() || best < 0.5)
        return std::nullopt;

    // Peaks are in order of rising lag. A period of 100 frames also matches at 200 and 300, so
    // taking the first strong peak avoids reporting an octave or more too low.
    for (const int lag : peaks)
    {
        const double b = correlation[(size_t)lag];
        if (b < 0.9 * best)
            continue;
        const double a = correlation[(size_t)lag - 1];
        const double c = correlation[(size_t)lag + 1];
        const double curvature = a - 2.0 * b + c;
        // The shift leans towards the higher neighbour. With a = 0.90, b = 1.0 and c = 0.96 the
        // curvature is -0.14 and the shift about 0.214, so at 48000 Hz lag 100 gives about 479 Hz
        // instead of 480.
        const double shift = curvature != 0.0 ? juce::jlimit(-0.5, 0.5, 0.5 * (a - c) / curvature) : 0.0;
        return sampleRate / ((double)lag + shift);
    }
    return std::nullopt;
}

// An octave up is 1200 cents, so 880 against 440 gives 1200; a frequency below the reference gives
// a negative result. Both arguments must be positive.
double toCents(double frequency, double reference)
{
    return 1200.0 * std::log2(frequency / reference);
}
} // namespace AudioAnalysis
