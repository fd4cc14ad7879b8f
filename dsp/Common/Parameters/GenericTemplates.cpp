/*
 * Maps blocks of values between a 0..1 ratio and a parameter's own range, and fills in the
 * catalogue of ranges that use these mappings. Forward conversions clip the ratio, bend it with a
 * curve, then scale it onto minimum..maximum; inverse ones clip to the range, normalise by its
 * width, then undo the curve. The work is done in place by SignalProcessing kernels, so the order
 * of the steps matters. The constructor hands some templates a forward and an inverse function as
 * a pair, and the two must stay exact opposites in shape.
 */
#include "Parameters/GenericTemplates.h"

#include <cmath>

#include "Math/SignalProcessing.h"

namespace
{
constexpr unsigned long kLength = 4096;
constexpr float kNoteFactor = 17.31234f;       // 12 / ln 2
constexpr float kInverseNoteZero = 0.1223122f; // 1 / 8.175799
constexpr float kNoteZero = 8.175799f;         // Hz of note 0
constexpr float kSemitone = 0.05776227f;       // ln 2 / 12
// Finite result for frequencies whose logarithm does not exist, so that high - low stays finite.
// As a note it lies at about 2e-37 Hz, practically zero.
constexpr float kLowestNote = -1500.0f;

// Fractional note number of a frequency, 12 per octave: 440 Hz gives about 69.
float note(float frequency)
{
    return frequency > 0.0f ? kNoteFactor * std::log(frequency * kInverseNoteZero) : kLowestNote;
}
} // namespace

// SignalProcessing::pow takes one exponent per element, so the length of these vectors is what
// limits n for the cubic pair. The conversions only read them, which lets threads share them.
Buffer<float> GenericTemplates::three(kLength, 3.0f);
Buffer<float> GenericTemplates::invertThree(kLength, 0.33333334f);

void GenericTemplates::powTwo(float minimum, float maximum, float* values, unsigned long n)
{
    // Clipping has to come before squaring, or -0.5 would turn into a valid-looking 0.25.
    SignalProcessing::clip(values, 0.0f, 1.0f, values, n);
    SignalProcessing::powTwo(values, n);
    SignalProcessing::mul_s_add_s(values, maximum - minimum, minimum, values, n);
}

void GenericTemplates::invertPowTwo(float minimum, float maximum, float* values, unsigned long n)
{
    SignalProcessing::clip(values, minimum, maximum, values, n);
    SignalProcessing::add_s(values, -minimum, values, n);
    // The range must not be empty. An input equal to maximum gives exactly 1, because both
    // differences round alike.
    SignalProcessing::div_s(values, maximum - minimum, values, n);
    SignalProcessing::squareRoot(values, values, n);
}

void GenericTemplates::squareRoot(float minimum, float maximum, float* values, unsigned long n)
{
    SignalProcessing::clip(values, 0.0f, 1.0f, values, n);
    SignalProcessing::squareRoot(values, values, n);
    SignalProcessing::mul_s_add_s(values, maximum - minimum, minimum, values, n);
}

void GenericTemplates::invertSquareRoot(float minimum, float maximum, float* values, unsigned long n)
{
    SignalProcessing::clip(values, minimum, maximum, values, n);
    SignalProcessing::add_s(values, -minimum, values, n);
    SignalProcessing::div_s(values, maximum - minimum, values, n);
    SignalProcessing::powTwo(values, n);
}

void GenericTemplates::powThree(float minimum, float maximum, float* values, unsigned long n)
{
    SignalProcessing::clip(values, 0.0f, 1.0f, values, n);
    // With 20..20000, a ratio of 0.5 becomes 0.125 here and 2517.5 after scaling.
    SignalProcessing::pow(values, three.data, values, n);
    SignalProcessing::mul_s_add_s(values, maximum - minimum, minimum, values, n);
}

void GenericTemplates::invertPowThree(float minimum, float maximum, float* values, unsigned long n)
{
    // Keeps the base from going negative, where a fractional exponent would give NaN.
    SignalProcessing::clip(values, minimum, maximum, values, n);
    SignalProcessing::add_s(values, -minimum, values, n);
    SignalProcessing::div_s(values, maximum - minimum, values, n);
    SignalProcessing::pow(values, invertThree.data, values, n);
}

void GenericTemplates::ratioToFrequencies(float minimum, float maximum, float* values, unsigned long n)
{
    const float low = note(minimum);
    const float high = note(maximum);
    SignalProcessing::clip(values, 0.0f, 1.0f, values, n);
    // Interpolates between notes, not Hz: for 20..20000, 0.5 lands on note 75.3, about 632 Hz, the
    // geometric mean of the ends.
    SignalProcessing::mul_s_add_s(values, high - low, low, values, n);
    SignalProcessing::mul_s(values, kSemitone, values, n);
    SignalProcessing::exp(values, values, n);
    SignalProcessing::mul_s(values, kNoteZero, values, n);
}

void GenericTemplates::frequenciesToRatio(float minimum, float maximum, float* values, unsigned long n)
{
    const float low = note(minimum);
    const float high = note(maximum);
    // With a positive minimum this also keeps the logarithm's argument above zero.
    SignalProcessing::clip(values, minimum, maximum, values, n);
    SignalProcessing::mul_s(values, kInverseNoteZero, values, n);
    SignalProcessing::log(values, values, n);
    SignalProcessing::mul_s(values, kNoteFactor, values, n);
    // low comes from std::log and the values from the vector log, so the ends meet 0 and 1 only to
    // within rounding.
    SignalProcessing::add_s(values, -low, values, n);
    SignalProcessing::div_s(values, high - low, values, n);
}

// Where a conversion pair is given, the ratio-to-value function comes first and its inverse
// second.
GenericTemplates::GenericTemplates()
    : onOff(0.0f, 1.0f, UnitOnOff),
      onOffStepped(0.0f, 1.0f, UnitOnOff, FlagStepped),
      unipolar(0.0f, 1.0f, UnitPlain),
      unipolarStepped(0.0f, 1.0f, UnitPlain, FlagStepped),
      bipolar(-1.0f, 1.0f, UnitPlain),
      bipolarStepped(-1.0f, 1.0f, UnitPlain, FlagStepped),
      percent(0.0f, 100.0f, UnitPercent),
      percentStepped(0.0f, 100.0f, UnitPercent, FlagStepped),
      bipolarPercent(-100.0f, 100.0f, UnitPercent),
      percentToUnit(0.0f, 100.0f, UnitPercent, 0, 0.01f),
      bipolarPercentToUnit(-100.0f, 100.0f, UnitPercent, 0, 0.01f),
      bipolarPercentStepped(-100.0f, 100.0f, UnitPercent, FlagStepped),
      halfBipolar(-0.5f, 0.5f, UnitPlain),
      octave(-2.0f, 2.0f, UnitInteger),
      semitones(-12.0f, 12.0f, UnitInteger),
      fine(-50.0f, 50.0f, UnitPercent),
      pulseWidth(0.01f, 0.99f, UnitPlain),
      phase(-180.0f, 180.0f, UnitDegrees),
      frequencyLinear(20.0f, 20000.0f, UnitHertz, FlagLinearHertz, 1.0f, &powThree, &invertPowThree),
      resonance(-24.0f, 24.0f, UnitDecibels, FlagRawFeedback),
      lfoRate(0.0625f, 40.0f, UnitRate, 0, 1.0f, &powThree, &invertPowThree),
      cutoff(20.0f, 20000.0f, UnitHertz, FlagRawFeedback, 1.0f, &ratioToFrequencies, &frequenciesToRatio),
      envelopeTime(0.0f, 16000.0f, UnitMilliseconds, 0, 1.0f, &powThree, &invertPowThree)
{
}
