#pragma once

#include <cstdint>

// The host's musical context, handed by value to stages and voices.
struct MusicalContextStruct
{
    double tempo = 120.0;                   // beats per minute
    double timeSignatureNumerator = 4.0;    // beats per bar
    int64_t timeSignatureDenominator = 4;   // note value of a beat
    double ppqPosition = 0.0;               // position in quarter notes
};

// The host's transport, handed by value after the musical context.
struct TransportStateStruct
{
    bool isPlaying = false;
    double samplePosition = 0.0;  // position in samples
    double loopStart = 0.0;       // in quarter notes
    double loopEnd = 0.0;         // in quarter notes
};
