/*
 * Gives every parameter a fixed index and declares the list that registers them. The constructor
 * files each parameter under its index, and KivoPolySynth uses the same numbers to look up global
 * and per-voice buffers, so the enum is the contract between the two. It is unscoped with unsigned
 * long as its base, which lets the values serve directly as indices and as entries of the returned
 * vectors.
 */
#pragma once

#include <vector>

#include "Parameters/ParameterList.h"

// The instrument's 77 parameters: 75 host parameters and two display-only meter values.
class KivoParameterList : public ParameterList
{
public:
    // Parameter indices.
    enum Index : unsigned long
    {
        // Values run from 0 without gaps. They do not follow the order of the constructor's calls:
        // VelocityEnvelopeLevel is added twelfth but has index 58.
        Volume = 0,
        Peak = 1,
        PitchBendRange = 2,
        MasterDetune = 3,
        Glide = 4,
        Retrigger = 5,
        VibratoSpeed = 6,
        VibratoAmount = 7,
        UnisonVoiceCount = 8,
        UnisonDetune = 9,
        UnisonTarget = 10,
        ModWheelDestination1 = 11,
        ModWheelAmount1 = 12,
        ModWheelDestination2 = 13,
        ModWheelAmount2 = 14,
        PressureDestination1 = 15,
        PressureAmount1 = 16,
        PressureDestination2 = 17,
        PressureAmount2 = 18,
        SlideDestination1 = 19,
        SlideAmount1 = 20,
        SlideDestination2 = 21,
        SlideAmount2 = 22,
        ArpeggiatorState = 23,
        ArpeggiatorSyncMode = 24,
        ArpeggiatorSyncRate = 25,
        ArpeggiatorFreeRate = 26,
        ArpeggiatorPlayMode = 27,
        ArpeggiatorGate = 28,
        ArpeggiatorOctaveRange = 29,
        ArpeggiatorRepeat = 30,
        // KivoPolySynth fills its gain array in another order, triangle, sawtooth, square, noise,
        // so these four cannot be copied across as a block.
        Osc1SquareGain = 31,
        Osc1TriangleGain = 32,
        Osc1SawtoothGain = 33,
        Osc1NoiseGain = 34,
        Osc1Octave = 35,
        Osc1Fine = 36,
        Osc1PulseWidth = 37,
        Osc2Waveform = 38,
        Osc2Octave = 39,
        Osc2Fine = 40,
        Osc2Gain = 41,
        FmWaveform = 42,
        FmOctave = 43,
        FmDestination = 44,
        FmAmount = 45,
        AmpAttack = 46,
        AmpDecay = 47,
        AmpSustain = 48,
        AmpRelease = 49,
        EnvelopeAttack = 50,
        EnvelopeDecay = 51,
        EnvelopeSustain = 52,
        EnvelopeRelease = 53,
        EnvelopeDestination1 = 54,
        EnvelopeAmount1 = 55,
        EnvelopeDestination2 = 56,
        EnvelopeAmount2 = 57,
        VelocityEnvelopeLevel = 58,
        VelocityAmpLevel = 59,
        FilterState = 60,
        PreFilterDrive = 61,
        FilterType = 62,
        FilterCutoff = 63,
        FilterResonance = 64,
        FilterKeyboard = 65,
        DoubleFilter = 66,
        LfoSyncMode = 67,
        LfoSyncRate = 68,
        LfoFreeRate = 69,
        LfoWaveform = 70,
        LfoSyncOffset = 71,
        // KivoPolySynth sets its meter value from the first LFO sample of each voice in turn, so
        // the last voice processed decides it.
        LfoMeter = 72,
        LfoDestination1 = 73,
        LfoAmount1 = 74,
        LfoDestination2 = 75,
        LfoAmount2 = 76,
        // One past the last index, and the size given to the base class. It has to grow with each
        // new entry.
        ParameterCount = 77
    };

    KivoParameterList();

    std::vector<unsigned long> getFavourites() override;
    std::vector<unsigned long> getUnrandomizable() override;
};
