"""The instrument's parameters as a preset stores them: names in host order, defaults,
ranges, and the texts a preset writes for destinations and text lists."""

BASE_DESTINATIONS = [
    "None", "Volume", "Pitch", "VibratoAmount", "UnisonDetune", "Osc1SquareGain",
    "Osc1TriangleGain", "Osc1SawtoothGain", "Osc1NoiseGain", "Osc1PulseWidth", "Osc1Octave",
    "Osc1Fine", "Osc2Waveform", "Osc2Gain", "Osc2Octave", "Osc2Fine", "FmWaveform", "FmAmount",
    "FmOctave", "PreFilterDrive", "FilterCutoff", "FilterResonance",
]
EXTENDED_DESTINATIONS = BASE_DESTINATIONS + ["LfoSyncRate", "LfoFreeRate", "LfoAmount1", "LfoAmount2"]
TARGETS = ["Osc 1 & 2", "Osc 1", "Osc 2"]


def sync_text(numerator, denominator):
    if denominator == 1:
        return "1bar" if numerator == 1 else "%dbars" % numerator
    return "%d/%d" % (numerator, denominator)


ARP_RATES = [sync_text(n, d) for n, d in [(1, 64), (1, 32), (1, 24), (1, 16), (1, 12), (1, 8), (1, 6), (3, 16),
                                          (1, 4), (5, 16), (1, 3), (3, 8), (1, 2), (1, 1), (2, 1), (4, 1)]]
LFO_RATES = [sync_text(n, d) for n, d in [(128, 1), (64, 1), (32, 1), (16, 1), (8, 1), (4, 1), (2, 1), (1, 1),
                                          (1, 2), (3, 8), (1, 3), (5, 16), (1, 4), (3, 16), (1, 6), (1, 8),
                                          (1, 12), (1, 16), (1, 24), (1, 32), (1, 64)]]

# name: (default, minimum, maximum, texts or None). Texts: the value is the text itself.
PARAMETERS = [
    ("Volume", -6, -60, 12, None),
    ("PitchBendRange", 2, 1, 12, None),
    ("MasterDetune", 0, -50, 50, None),
    ("Glide", 0, 0, 4000, None),
    ("Retrigger", 0, 0, 1, None),
    ("VibratoSpeed", 8, 0.25, 20, None),
    ("VibratoAmount", 0, 0, 100, None),
    ("UnisonVoiceCount", 1, 1, 7, None),
    ("UnisonDetune", 20, 0, 100, None),
    ("UnisonTarget", "Osc 1 & 2", None, None, TARGETS),
    ("VelocityEnvelopeLevel", 20, 0, 100, None),
    ("VelocityAmpLevel", 0, 0, 100, None),
    ("ModWheelAmount1", 100, -100, 100, None),
    ("ModWheelDestination1", "VibratoAmount", None, None, EXTENDED_DESTINATIONS),
    ("ModWheelAmount2", 0, -100, 100, None),
    ("ModWheelDestination2", "None", None, None, EXTENDED_DESTINATIONS),
    ("PressureAmount1", 0, -100, 100, None),
    ("PressureDestination1", "None", None, None, EXTENDED_DESTINATIONS),
    ("PressureAmount2", 0, -100, 100, None),
    ("PressureDestination2", "None", None, None, EXTENDED_DESTINATIONS),
    ("SlideAmount1", 0, -100, 100, None),
    ("SlideDestination1", "None", None, None, EXTENDED_DESTINATIONS),
    ("SlideAmount2", 0, -100, 100, None),
    ("SlideDestination2", "None", None, None, EXTENDED_DESTINATIONS),
    ("ArpeggiatorState", 0, 0, 1, None),
    ("ArpeggiatorPlayMode", 0, 0, 4, None),
    ("ArpeggiatorSyncMode", 0, 0, 2, None),
    ("ArpeggiatorFreeRate", 250, 20, 4000, None),
    ("ArpeggiatorSyncRate", "1/16", None, None, ARP_RATES),
    ("ArpeggiatorGate", 50, 0, 100, None),
    ("ArpeggiatorOctaveRange", 0, 0, 5, None),
    ("ArpeggiatorRepeat", 1, 1, 8, None),
    ("Osc1SquareGain", -5, -90, 0, None),
    ("Osc1TriangleGain", -90, -90, 0, None),
    ("Osc1SawtoothGain", -90, -90, 0, None),
    ("Osc1NoiseGain", -90, -90, 0, None),
    ("Osc1Octave", 0, -2, 2, None),
    ("Osc1Fine", 0, -50, 50, None),
    ("Osc1PulseWidth", 0.5, 0.01, 0.99, None),
    ("Osc2Waveform", 0, 0, 1, None),
    ("Osc2Octave", 0, -2, 2, None),
    ("Osc2Fine", 0, -50, 50, None),
    ("Osc2Gain", -90, -90, 0, None),
    ("FmWaveform", 0, 0, 1, None),
    ("FmOctave", -1, -2, 2, None),
    ("FmDestination", "Osc 1 & 2", None, None, TARGETS),
    ("FmAmount", 0, 0, 100, None),
    ("AmpAttack", 4, 0, 16000, None),
    ("AmpDecay", 100, 0, 16000, None),
    ("AmpSustain", 0.85, 0, 1, None),
    ("AmpRelease", 500, 0, 16000, None),
    ("EnvelopeAttack", 4, 0, 16000, None),
    ("EnvelopeDecay", 100, 0, 16000, None),
    ("EnvelopeSustain", 0.85, 0, 1, None),
    ("EnvelopeRelease", 500, 0, 16000, None),
    ("EnvelopeDestination1", "FilterCutoff", None, None, EXTENDED_DESTINATIONS),
    ("EnvelopeAmount1", 0, -100, 100, None),
    ("EnvelopeDestination2", "None", None, None, EXTENDED_DESTINATIONS),
    ("EnvelopeAmount2", 0, -100, 100, None),
    ("FilterState", 1, 0, 1, None),
    ("PreFilterDrive", 0, 0, 36, None),
    ("FilterType", 0, 0, 3, None),
    ("FilterCutoff", 6000, 20, 20000, None),
    ("FilterResonance", -6, -24, 24, None),
    ("FilterKeyboard", 0, -100, 100, None),
    ("DoubleFilter", 0, 0, 1, None),
    ("LfoSyncMode", 0, 0, 2, None),
    ("LfoSyncRate", "1/2", None, None, LFO_RATES),
    ("LfoFreeRate", 1, 0.015625, 40, None),
    ("LfoWaveform", 0, 0, 5, None),
    ("LfoSyncOffset", 0, 0, 100, None),
    ("LfoDestination1", "None", None, None, BASE_DESTINATIONS),
    ("LfoAmount1", 0, -100, 100, None),
    ("LfoDestination2", "None", None, None, BASE_DESTINATIONS),
    ("LfoAmount2", 0, -100, 100, None),
]
NAMES = [p[0] for p in PARAMETERS]
BY_NAME = {p[0]: p for p in PARAMETERS}
STEPPED_INTEGERS = {"PitchBendRange", "Retrigger", "UnisonVoiceCount", "ArpeggiatorState", "ArpeggiatorPlayMode",
                    "ArpeggiatorSyncMode", "ArpeggiatorOctaveRange", "ArpeggiatorRepeat", "Osc1Octave",
                    "Osc2Octave", "FmOctave", "FilterState", "FilterType", "DoubleFilter", "LfoSyncMode",
                    "LfoWaveform"}


class DesignError(Exception):
    pass


def defaults():
    return {p[0]: p[1] for p in PARAMETERS}


def check(values, where):
    """Every key names a parameter, every value lies in its range, texts exist in their lists."""
    for key, value in values.items():
        if key not in BY_NAME:
            raise DesignError("%s: no parameter %r" % (where, key))
        _, _, low, high, texts = BY_NAME[key]
        if texts is not None:
            if value not in texts:
                raise DesignError("%s: %s has no entry %r" % (where, key, value))
            continue
        if isinstance(value, str) or not (low <= value <= high):
            raise DesignError("%s: %s = %r outside %s..%s" % (where, key, value, low, high))
        if key in STEPPED_INTEGERS and value != int(value):
            raise DesignError("%s: %s must be whole, got %r" % (where, key, value))
