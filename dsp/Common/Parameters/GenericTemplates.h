#pragma once

#include "Parameters/ParameterTemplate.h"

// A float array with its length; frees the array when destroyed.
template <typename T>
struct Buffer
{
    explicit Buffer(unsigned long length, T value = T()) : data(new T[length]), length(length)
    {
        for (unsigned long i = 0; i < length; ++i)
            data[i] = value;
    }
    ~Buffer() { delete[] data; }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    T* data;
    unsigned long length;
};

// The library's catalogue of parameter shapes, and the conversion pairs between a host's
// normalised 0..1 values and interface values (in place, n <= 4096, any thread).
class GenericTemplates
{
public:
    GenericTemplates();

    // Square: x^2 over the range, and back.
    static void powTwo(float minimum, float maximum, float* values, unsigned long n);
    static void invertPowTwo(float minimum, float maximum, float* values, unsigned long n);
    // Square root over the range, and back.
    static void squareRoot(float minimum, float maximum, float* values, unsigned long n);
    static void invertSquareRoot(float minimum, float maximum, float* values, unsigned long n);
    // Cube over the range, and back.
    static void powThree(float minimum, float maximum, float* values, unsigned long n);
    static void invertPowThree(float minimum, float maximum, float* values, unsigned long n);
    // Linear in the note domain: equal steps are equal musical intervals.
    static void ratioToFrequencies(float minimum, float maximum, float* values, unsigned long n);
    static void frequenciesToRatio(float minimum, float maximum, float* values, unsigned long n);

    // Exponent vectors of the cubic pair: 3 and the float nearest 1/3.
    static Buffer<float> three;
    static Buffer<float> invertThree;

    ParameterTemplate onOff;
    ParameterTemplate onOffStepped;
    ParameterTemplate unipolar;
    ParameterTemplate unipolarStepped;
    ParameterTemplate bipolar;
    ParameterTemplate bipolarStepped;
    ParameterTemplate percent;
    ParameterTemplate percentStepped;
    ParameterTemplate bipolarPercent;
    ParameterTemplate percentToUnit;
    ParameterTemplate bipolarPercentToUnit;
    ParameterTemplate bipolarPercentStepped;
    ParameterTemplate halfBipolar;
    ParameterTemplate octave;
    ParameterTemplate semitones;
    ParameterTemplate fine;
    ParameterTemplate pulseWidth;
    ParameterTemplate phase;
    ParameterTemplate frequencyLinear;
    ParameterTemplate resonance;
    ParameterTemplate lfoRate;
    ParameterTemplate cutoff;
    ParameterTemplate envelopeTime;
};
