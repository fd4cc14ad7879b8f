/*
 * Builds the instrument's parameter table once, in the constructor, and answers two questions
 * about it: which parameters are favourites and which are kept out of randomizing. Each call there
 * ties an index from the header to a name, a range and a default. Ranges come from a shared
 * template or, for some whole-number parameters, are written out in the call. KivoPolySynth later
 * uses the same indices to fetch the buffers it processes, so an index has to mean the same thing
 * in both places.
 */
#include "KivoParameterList.h"

#include "ModulationDestinations.h"
#include "ParameterTemplates.h"

// The base class gets the count before anything is added. The calls below then fill every index
// from 0 to 76 exactly once, so a new enum entry needs a matching call here.
KivoParameterList::KivoParameterList() : ParameterList(ParameterCount)
{
    const ParameterTemplates t;
    // Parameters whose modulated value the interface shows get a feedback slot.
    const unsigned long fb = displayModulations() ? 1 : 0;
    // Borrowed, not owned: it serves the two name lookups below, which turn a destination's name
    // into its position in the list.
    BaseDestinations* base = BaseDestinations::getInstance();
    using VarnikDSP::SyncRate;

    // Added in DSP order, which is also the host parameter order.
    addTemplate(Volume, "Volume", t.volume, -6.0f, fb);
    // The meter gets its 1 whatever displayModulations() says, unlike the parameters that take fb.
    addUI(Peak, "Peak", 1);
    // The numbers are minimum, maximum and default: 1 to 12 semitones, starting at 2.
    add(PitchBendRange, "PitchBendRange", 1.0f, 12.0f, 2.0f, UnitInteger, {FlagStepped}, 1.0f);
    addTemplate(MasterDetune, "MasterDetune", t.fineToUnit, 0.0f, 0);
    addTemplate(Glide, "Glide", t.glide, 0.0f, 0);
    addTemplate(Retrigger, "Retrigger", t.onOffStepped, 0.0f, 0);
    addTemplate(VibratoSpeed, "VibratoSpeed", t.vibratoSpeed, 8.0f, 0);
    addTemplate(VibratoAmount, "VibratoAmount", t.percentToUnit, 0.0f, fb);
    // With the default of 1 there is only copy 0, which computeUnison never detunes, so
    // UnisonDetune's default of 20 is not heard until the count reaches 2.
    add(UnisonVoiceCount, "UnisonVoiceCount", 1.0f, 7.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f);
    addTemplate(UnisonDetune, "UnisonDetune", t.percentToUnit, 20.0f, fb);
    // At 0 the extra copies detune both oscillators. computeUnison gives them no oscillator 2
    // pitch at 1 and no oscillator 1 pitch at 2.
    addTemplate(UnisonTarget, "UnisonTarget", t.unisonTarget, 0.0f, 0);
    // For a level of 20, scaleVelocity computes x = 127 - 25.4 = 101.6 and maps velocity v to 0.8
    // + 0.2v. At 0, the default of the next parameter, x is 127 and every velocity gives 1.
    addTemplate(VelocityEnvelopeLevel, "VelocityEnvelopeLevel", t.percentStepped, 20.0f, 0);
    addTemplate(VelocityAmpLevel, "VelocityAmpLevel", t.percentStepped, 0.0f, 0);
    addTemplate(ModWheelAmount1, "ModWheelAmount1", t.bipolarPercent, 100.0f, 0);
    // The wheel's first routing starts at full amount on the vibrato, so the wheel brings in
    // vibrato even though VibratoAmount itself defaults to 0. Looking the position up by name
    // keeps this default right if the destination list is reordered.
    addTemplate(ModWheelDestination1, "ModWheelDestination1", t.modulatorDestinations,
                static_cast<float>(base->positionOf("VibratoAmount")), 0);
    addTemplate(ModWheelAmount2, "ModWheelAmount2", t.bipolarPercent, 0.0f, 0);
    addTemplate(ModWheelDestination2, "ModWheelDestination2", t.modulatorDestinations, 0.0f, 0);
    addTemplate(PressureAmount1, "PressureAmount1", t.bipolarPercent, 0.0f, 0);
    addTemplate(PressureDestination1, "PressureDestination1", t.modulatorDestinations, 0.0f, 0);
    addTemplate(PressureAmount2, "PressureAmount2", t.bipolarPercent, 0.0f, 0);
    addTemplate(PressureDestination2, "PressureDestination2", t.modulatorDestinations, 0.0f, 0);
    addTemplate(SlideAmount1, "SlideAmount1", t.bipolarPercent, 0.0f, 0);
    addTemplate(SlideDestination1, "SlideDestination1", t.modulatorDestinations, 0.0f, 0);
    addTemplate(SlideAmount2, "SlideAmount2", t.bipolarPercent, 0.0f, 0);
    addTemplate(SlideDestination2, "SlideDestination2", t.modulatorDestinations, 0.0f, 0);
    addTemplate(ArpeggiatorState, "ArpeggiatorState", t.onOffStepped, 0.0f, 0);
    addTemplate(ArpeggiatorPlayMode, "ArpeggiatorPlayMode", t.playMode, 0.0f, 0);
    add(ArpeggiatorSyncMode, "ArpeggiatorSyncMode", 0.0f, 2.0f, 0.0f, UnitInteger, {FlagStepped}, 1.0f);
    addTemplate(ArpeggiatorFreeRate, "ArpeggiatorFreeRate", t.arpeggiatorFreeRate, 250.0f, 0);
    // Synced rates take their default as a SyncRate fraction, not as a float like the other
    // templates.
    addTemplate(ArpeggiatorSyncRate, "ArpeggiatorSyncRate", t.arpeggiatorSyncRates, SyncRate{1, 16}, 0);
    addTemplate(ArpeggiatorGate, "ArpeggiatorGate", t.percentStepped, 50.0f, 0);
    add(ArpeggiatorOctaveRange, "ArpeggiatorOctaveRange", 0.0f, 5.0f, 0.0f, UnitInteger, {FlagStepped}, 1.0f);
    // Below the minimum on purpose: the kernel and the host parameter clamp it to 1.
    addTemplate(ArpeggiatorRepeat, "ArpeggiatorRepeat", t.repeat, 0.0f, 0);
    addTemplate(Osc1SquareGain, "Osc1SquareGain", t.oscillatorGain, -5.0f, fb);
    addTemplate(Osc1TriangleGain, "Osc1TriangleGain", t.oscillatorGain, -90.0f, fb);
    addTemplate(Osc1SawtoothGain, "Osc1SawtoothGain", t.oscillatorGain, -90.0f, fb);
    addTemplate(Osc1NoiseGain, "Osc1NoiseGain", t.oscillatorGain, -90.0f, fb);
    addTemplate(Osc1Octave, "Osc1Octave", t.octaveShift, 0.0f, fb);
    addTemplate(Osc1Fine, "Osc1Fine", t.fineToUnit, 0.0f, fb);
    addTemplate(Osc1PulseWidth, "Osc1PulseWidth", t.oscPulseWidth, 0.5f, fb);
    addTemplate(Osc2Waveform, "Osc2Waveform", t.unipolar, 0.0f, fb);
    addTemplate(Osc2Octave, "Osc2Octave", t.octaveShift, 0.0f, fb);
    addTemplate(Osc2Fine, "Osc2Fine", t.fineToUnit, 0.0f, fb);
    addTemplate(Osc2Gain, "Osc2Gain", t.oscillatorGain, -90.0f, fb);
    addTemplate(FmWaveform, "FmWaveform", t.unipolar, 0.0f, fb);
    // The octave is multiplied by 12 and added to the note, so -1 puts the FM oscillator 12
    // semitones below the played pitch.
    addTemplate(FmOctave, "FmOctave", t.octaveShift, -1.0f, fb);
    addTemplate(FmDestination, "FmDestination", t.fmDestination, 0.0f, 0);
    // While this stays 0 for a whole block, and the FM frequencies are below the limit for finite
    // phases, the FM oscillator only advances its phases and its output buffers are cleared.
    addTemplate(FmAmount, "FmAmount", t.fmAmount, 0.0f, fb);
    addTemplate(AmpAttack, "AmpAttack", t.envelopeTime, 4.0f, 0);
    addTemplate(AmpDecay, "AmpDecay", t.envelopeTime, 100.0f, 0);
    addTemplate(AmpSustain, "AmpSustain", t.unipolar, 0.85f, 0);
    addTemplate(AmpRelease, "AmpRelease", t.envelopeTime, 500.0f, 0);
    addTemplate(EnvelopeAttack, "EnvelopeAttack", t.envelopeTime, 4.0f, 0);
    addTemplate(EnvelopeDecay, "EnvelopeDecay", t.envelopeTime, 100.0f, 0);
    addTemplate(EnvelopeSustain, "EnvelopeSustain", t.unipolar, 0.85f, 0);
    addTemplate(EnvelopeRelease, "EnvelopeRelease", t.envelopeTime, 500.0f, 0);
    // Aimed at the cutoff but with an amount of 0, so the envelope leaves the filter alone until
    // EnvelopeAmount1 is raised. The filter envelope takes its amount from the routing that
    // targets the cutoff, and routing 2 wins if both do.
    addTemplate(EnvelopeDestination1, "EnvelopeDestination1", t.envelopeDestinations,
                static_cast<float>(base->positionOf("FilterCutoff")), 0);
    addTemplate(EnvelopeAmount1, "EnvelopeAmount1", t.bipolarPercent, 0.0f, 0);
    addTemplate(EnvelopeDestination2, "EnvelopeDestination2", t.envelopeDestinations, 0.0f, 0);
    addTemplate(EnvelopeAmount2, "EnvelopeAmount2", t.bipolarPercent, 0.0f, 0);
    addTemplate(FilterState, "FilterState", t.onOffStepped, 1.0f, 0);
    addTemplate(PreFilterDrive, "PreFilterDrive", t.drive, 0.0f, fb);
    addTemplate(FilterType, "FilterType", t.filterType, 0.0f, 0);
    addTemplate(FilterCutoff, "FilterCutoff", t.cutoff, 6000.0f, fb);
    addTemplate(FilterResonance, "FilterResonance", t.resonance, -6.0f, fb);
    addTemplate(FilterKeyboard, "FilterKeyboard", t.keyboardTracking, 0.0f, 0);
    addTemplate(DoubleFilter, "DoubleFilter", t.onOffStepped, 0.0f, 0);
    // The LFO is handed the buffers of both LfoSyncRate and LfoFreeRate in every block, whatever
    // this mode is.
    add(LfoSyncMode, "LfoSyncMode", 0.0f, 2.0f, 0.0f, UnitInteger, {FlagStepped}, 1.0f);
    addTemplate(LfoSyncRate, "LfoSyncRate", t.lfoSyncRates, SyncRate{1, 2}, fb);
    addTemplate(LfoFreeRate, "LfoFreeRate", t.lfoFreeRate, 1.0f, fb);
    add(LfoWaveform, "LfoWaveform", 0.0f, 5.0f, 0.0f, UnitInteger, {FlagStepped}, 1.0f);
    addTemplate(LfoSyncOffset, "LfoSyncOffset", t.percent, 0.0f, 0);
    addUI(LfoMeter, "LfoMeter", 1);
    addTemplate(LfoDestination1, "LfoDestination1", t.lfoDestinations, 0.0f, 0);
    addTemplate(LfoAmount1, "LfoAmount1", t.bipolarPercent, 0.0f, fb);
    addTemplate(LfoDestination2, "LfoDestination2", t.lfoDestinations, 0.0f, 0);
    addTemplate(LfoAmount2, "LfoAmount2", t.bipolarPercent, 0.0f, fb);
}

std::vector<unsigned long> KivoParameterList::getFavourites()
{
    return {Volume};
}

std::vector<unsigned long> KivoParameterList::getUnrandomizable()
{
    // Covers the bend range, the velocity levels and all mod wheel, pressure and slide routings,
    // which set how the instrument responds to the player. The list is kept by hand: a further
    // controller routing stays open to randomizing until it is added here.
    return {PitchBendRange,       VelocityEnvelopeLevel, VelocityAmpLevel,     ModWheelAmount1,
            ModWheelAmount2,      ModWheelDestination1,  ModWheelDestination2, PressureAmount1,
            PressureAmount2,      PressureDestination1,  PressureDestination2, SlideAmount1,
            SlideAmount2,         SlideDestination1,     SlideDestination2};
}
