#pragma once

#include <string>

// Display format of a parameter's value (see Parameter::stringFromValue).
enum ParameterUnit : int
{
    UnitPlain = 0,         // 1 decimal
    UnitInteger = 1,       // 0 decimals
    UnitOnOff = 2,         // "On" / "Off"
    UnitPercent = 3,       // 0 decimals, "%"
    UnitSeconds = 4,       // 1 decimal, "s"
    UnitMilliseconds = 5,  // "ms" below 1000, else seconds with 1 decimal
    UnitDegrees = 6,       // 0 decimals, "°"
    UnitRate = 7,          // a frequency shown as its period (or in Hz with FlagShowHertz)
    UnitHertz = 8,         // "Hz", 1 decimal below 10
    UnitGeneric = 9,       // 1 decimal
    UnitDecibels = 10      // 0 decimals, "dB"
};

// Behaviour bits of Parameter::flags. Bits 0x1 and 0x40 are unused.
enum ParameterFlags : int
{
    FlagStepped = 0x2,          // no ramper: a new value takes effect at once
    FlagLinearHertz = 0x4,      // a UnitHertz parameter ramped linearly in Hz instead of in notes
    FlagDestinationList = 0x8,  // a modulation destination selector
    FlagShowHertz = 0x10,       // UnitRate shown in Hz instead of as a period
    FlagTextList = 0x20,        // presets store the display text instead of the number
    FlagRawFeedback = 0x80      // feedback published in interface units, not normalised
};

// Converts n values in place between the host's normalised 0..1 domain and a parameter's
// interface values, given the parameter's range.
using ConversionFunction = void (*)(float minimum, float maximum, float* values, unsigned long n);

// Display text of a list position.
using TextFunction = std::string (*)(int position);
