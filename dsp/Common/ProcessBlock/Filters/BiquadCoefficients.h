#pragma once

// Response types of a second-order section.
enum class BiquadFilterType : int
{
    lowPass = 0,
    highPass = 1,
    bandPass = 2,
    notch = 3,
    peak = 4,
    lowShelf = 5,
    highShelf = 6,
    allPass = 7
};

// Coefficients of one second-order section: y[k] = b0 x[k] + b1 x[k-1] + b2 x[k-2] - a1 y[k-1] - a2 y[k-2].
// Shared by the engine's filters and the editor's response displays.
struct BiquadCoefficients
{
    float sampleRate = 44100.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;

    // Frequency in Hz, q and gain in dB (Q = 10^(q/20)). The shelves take their gain from q and ignore
    // Q. A type outside the enumeration leaves the coefficients unchanged.
    void calculateParams(float frequency, float q, float gain, BiquadFilterType type);

    // Linear magnitude |H| at x = frequency / (sampleRate / 2).
    double magnitudeForFrequency(double x) const;
};
