#include "AudioAnalysis.h"

#include <cmath>

namespace
{
struct Span
{
    int start;
    int end;
};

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

std::vector<double> getWindowLevels(const juce::AudioBuffer<float>& audio, int channel, int numFrames, int window)
{
    std::vector<double> levels;
    numFrames = juce::jmin(numFrames, audio.getNumSamples());
    if (window < 1 || channel < 0 || channel >= audio.getNumChannels())
        return levels;
    const float* x = audio.getReadPointer(channel);
    for (int start = 0; start < numFrames; start += window)
    {
        const int end = juce::jmin(numFrames, start + window);
        double sum = 0.0;
        for (int i = start; i < end; ++i)
            sum += (double)x[i] * (double)x[i];
        levels.push_back(std::sqrt(sum / (double)(end - start)));
    }
    return levels;
}

std::vector<int> findOnsets(const juce::AudioBuffer<float>& audio, int start, int end, const OnsetSettings& settings)
{
    const auto span = clip(audio, start, end);
    std::vector<int> onsets;
    int quietFrames = settings.gap; // the start of the span counts as silence
    for (int i = span.start; i < span.end; ++i)
    {
        float level = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            level = std::max(level, std::abs(audio.getSample(ch, i)));
        if (level > settings.threshold)
        {
            if (quietFrames >= settings.gap)
                onsets.push_back(i);
            quietFrames = 0;
        }
        else
        {
            ++quietFrames;
        }
    }
    return onsets;
}

std::optional<double> estimatePitch(const juce::AudioBuffer<float>& audio, int start, int end, double sampleRate,
                                    double minHz, double maxHz)
{
    const auto span = clip(audio, start, end);
    const int length = span.end - span.start;
    if (audio.getNumChannels() == 0 || !(minHz > 0.0 && maxHz > minHz))
        return std::nullopt;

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

    for (int lag = minLag - 1; lag <= maxLag + 1 && lag + compared <= length; ++lag)
    {
        double product = 0.0;
        double energyAtLag = 0.0;
        for (int i = 0; i < compared; ++i)
        {
            product += (double)x[i] * (double)x[i + lag];
            energyAtLag += (double)x[i + lag] * (double)x[i + lag];
        }
        correlation[(size_t)lag] = energyAtLag > 0.0 ? product / std::sqrt(energyAtZero * energyAtLag) : 0.0;
    }

    // Local maxima only: the slope down from lag 0 is not a period.
    std::vector<int> peaks;
    double best = 0.0;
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

    for (const int lag : peaks)
    {
        const double b = correlation[(size_t)lag];
        if (b < 0.9 * best)
            continue;
        const double a = correlation[(size_t)lag - 1];
        const double c = correlation[(size_t)lag + 1];
        const double curvature = a - 2.0 * b + c;
        const double shift = curvature != 0.0 ? juce::jlimit(-0.5, 0.5, 0.5 * (a - c) / curvature) : 0.0;
        return sampleRate / ((double)lag + shift);
    }
    return std::nullopt;
}

double toCents(double frequency, double reference)
{
    return 1200.0 * std::log2(frequency / reference);
}
} // namespace AudioAnalysis
