"""Sound recipes: each returns a full set of parameter values for one kind of sound, shaped by
a few musical arguments. Every other value can be overridden by name afterwards."""

from params import defaults


def blank(**over):
    """Defaults with every oscillator muted; the wheel adds up to half a semitone of vibrato."""
    v = defaults()
    v.update(Osc1SquareGain=-90, ArpeggiatorRepeat=1, VibratoSpeed=5.5, ModWheelAmount1=50)
    v.update(over)
    return v


def touch(v, level, envelope=None):
    """How far velocity reaches: `level` into the amplitude (percent; the level follows its
    square, so 25 gives about 4 dB from velocity 30 to 127), `envelope` into the modulation
    and filter envelopes (brighter or deeper attacks)."""
    v["VelocityAmpLevel"] = level
    if envelope is not None:
        v["VelocityEnvelopeLevel"] = envelope
    return v


def wheel(v, dest, amount, dest2="None", amount2=0):
    """The mod wheel's two jobs."""
    v.update(ModWheelDestination1=dest, ModWheelAmount1=amount, ModWheelDestination2=dest2, ModWheelAmount2=amount2)
    return v


def osc(v, saw=None, sq=None, tri=None, noise=None, o2=None, o2wave=None, o2oct=None, o1oct=None, pw=None,
        fine2=None):
    for key, value in (("Osc1SawtoothGain", saw), ("Osc1SquareGain", sq), ("Osc1TriangleGain", tri),
                       ("Osc1NoiseGain", noise), ("Osc2Gain", o2), ("Osc2Waveform", o2wave),
                       ("Osc2Octave", o2oct), ("Osc1Octave", o1oct), ("Osc1PulseWidth", pw),
                       ("Osc2Fine", fine2)):
        if value is not None:
            v[key] = value
    return v


def amp(v, a, d, s, r):
    v.update(AmpAttack=a, AmpDecay=d, AmpSustain=s, AmpRelease=r)
    return v


def menv(v, a, d, s, r):
    v.update(EnvelopeAttack=a, EnvelopeDecay=d, EnvelopeSustain=s, EnvelopeRelease=r)
    return v


def filt(v, cut, res=-6, kb=0, drive=0, env=0, kind=0, double=0):
    v.update(FilterCutoff=cut, FilterResonance=res, FilterKeyboard=kb, PreFilterDrive=drive,
             EnvelopeDestination1="FilterCutoff", EnvelopeAmount1=env, FilterType=kind, DoubleFilter=double)
    return v


def lfo(v, dest, amount, rate=None, sync=None, wave=0, slot=1, offset=0):
    """rate in Hz (free) or sync as a text ("1/8") for the host-synchronised LFO."""
    v["LfoDestination%d" % slot] = dest
    v["LfoAmount%d" % slot] = amount
    v["LfoWaveform"] = wave
    v["LfoSyncOffset"] = offset
    if sync is not None:
        v.update(LfoSyncMode=1, LfoSyncRate=sync)
    else:
        v.update(LfoSyncMode=0, LfoFreeRate=rate if rate is not None else 1)
    return v


def unison(v, count, detune, target="Osc 1 & 2"):
    v.update(UnisonVoiceCount=count, UnisonDetune=detune, UnisonTarget=target)
    return v


def fm(v, amount, octave=0, dest="Osc 2", wave=0):
    """Phase modulation; the modulator an octave or more above the carrier it reaches, so that
    no sideband folds onto 0 Hz."""
    v.update(FmAmount=amount, FmOctave=octave, FmDestination=dest, FmWaveform=wave)
    return v


def arp(v, rate="1/16", mode=1, octaves=1, gate=50, repeat=1, sync=1, free=250):
    v.update(ArpeggiatorState=1, ArpeggiatorSyncRate=rate, ArpeggiatorPlayMode=mode, ArpeggiatorOctaveRange=octaves,
             ArpeggiatorGate=gate, ArpeggiatorRepeat=repeat, ArpeggiatorSyncMode=sync, ArpeggiatorFreeRate=free)
    return v


# ---------------------------------------------------------------------------------------------
# Basses

def bass_sub(tone=0.3, drive=0, glide=0, decay=400):
    """A cosine an octave down with a touch of triangle: weight without buzz."""
    v = blank()
    osc(v, tri=-30 + 24 * tone, o2=0, o2wave=0.05 + 0.25 * tone, o2oct=-1, o1oct=-1)
    amp(v, 2, decay, 0.9, 90)
    filt(v, 300 + 900 * tone, res=-6, kb=20, drive=drive)
    v.update(Glide=glide, VelocityAmpLevel=20)
    touch(v, 35, 30)
    wheel(v, "FilterCutoff", 25, "PreFilterDrive", 20)
    return v


def bass_saw(cut=500, env=30, decay=250, res=2, drive=3, sub=-8, detune=0):
    """Saw with a square an octave below, a filter that opens on every note."""
    v = blank()
    osc(v, saw=0, o2=sub, o2wave=0.8, o2oct=-1, o1oct=-1)
    amp(v, 2, 600, 0.85, 120)
    menv(v, 1, decay, 0.15, 200)
    filt(v, cut, res=res, kb=35, drive=drive, env=env)
    if detune:
        unison(v, 3, detune, "Osc 1")
    v["VelocityEnvelopeLevel"] = 40
    touch(v, 25, 60)
    wheel(v, "FilterCutoff", 25, "PreFilterDrive", 15)
    return v


def bass_acid(cut=260, res=15, env=45, decay=220, glide=80, drive=12, square=False, double=0):
    """One oscillator into a resonant filter with a snappy envelope, sliding between notes."""
    v = blank()
    osc(v, saw=None if square else 0, sq=0 if square else None, o1oct=-1, pw=0.5)
    amp(v, 1, 300, 1.0, 60)
    menv(v, 0, decay, 0.0, 120)
    filt(v, cut, res=res, kb=25, drive=drive, env=env, double=double)
    v.update(Glide=glide, Retrigger=0, VelocityEnvelopeLevel=60)
    touch(v, 20, 70)
    wheel(v, "FilterResonance", 20, "FilterCutoff", 15)
    return v


def bass_fm(amount=35, octave=0, cut=1400, decay=300, env_fm=25, wave=0.0):
    """A cosine phase-modulated by its own octave: growl that fades into a round body."""
    v = blank()
    osc(v, o2=0, o2wave=wave, o2oct=-1)
    fm(v, amount, octave, "Osc 2")
    amp(v, 1, 500, 0.8, 100)
    menv(v, 0, decay, 0.1, 150)
    filt(v, cut, res=-3, kb=40, drive=4, env=15)
    v.update(EnvelopeDestination2="FmAmount", EnvelopeAmount2=env_fm)
    touch(v, 35, 60)
    wheel(v, "FmAmount", 20, "FilterCutoff", 15)
    return v


def bass_detuned(cut=700, detune=45, voices=4, lfo_rate=0.25, drive=6):
    """Detuned saws that beat against each other, the filter drifting slowly."""
    v = blank()
    osc(v, saw=0, o2=-6, o2wave=0.66, o2oct=-1, o1oct=-1)
    unison(v, voices, detune, "Osc 1")
    amp(v, 8, 400, 1.0, 160)
    menv(v, 1, 300, 0.3, 200)
    filt(v, cut, res=0, kb=30, drive=drive, env=15)
    lfo(v, "FilterCutoff", 6, rate=lfo_rate, wave=1)
    touch(v, 40, 50)
    wheel(v, "UnisonDetune", 30, "FilterCutoff", 20)
    return v


def bass_pulse(pw_depth=15, cut=900, env=20, decay=300, rate=0.4):
    """A square whose width breathes with a slow LFO."""
    v = blank()
    osc(v, sq=0, o1oct=-1, pw=0.5, o2=-10, o2wave=0.0, o2oct=-1)
    amp(v, 2, 500, 0.9, 110)
    menv(v, 1, decay, 0.2, 150)
    filt(v, cut, res=0, kb=30, drive=2, env=env)
    lfo(v, "Osc1PulseWidth", pw_depth * 0.4, rate=rate, wave=1)
    touch(v, 25, 50)
    wheel(v, "LfoAmount1", 10, "FilterCutoff", 20)
    return v


def bass_wobble(sync="1/8", depth=35, cut=350, res=8, drive=10, wave=0):
    """The cutoff swings in time with the host."""
    v = blank()
    osc(v, saw=0, sq=-6, o2=-8, o2wave=0.0, o2oct=-1, o1oct=-1)
    unison(v, 2, 15, "Osc 1")
    amp(v, 2, 300, 1.0, 120)
    filt(v, cut, res=res, kb=20, drive=drive)
    lfo(v, "FilterCutoff", depth, sync=sync, wave=wave)
    touch(v, 45, 40)
    wheel(v, "LfoAmount1", 15)
    return v


def bass_pluck(cut=400, env=40, decay=180, res=4, tone="saw"):
    """A short, percussive low note."""
    v = blank()
    osc(v, saw=0 if tone == "saw" else None, sq=0 if tone == "square" else None,
        tri=0 if tone == "tri" else None, o1oct=-1, o2=-6, o2wave=0.0, o2oct=-1)
    amp(v, 1, decay * 2.2, 0.0, 160)
    menv(v, 0, decay, 0.0, 150)
    filt(v, cut, res=res, kb=30, drive=3, env=env)
    touch(v, 35, 60)
    wheel(v, "FilterCutoff", 25)
    return v


# ---------------------------------------------------------------------------------------------
# Leads

def lead_saw(voices=5, detune=30, cut=4500, res=0, glide=0, attack=5, vib=0, env=10):
    v = blank()
    osc(v, saw=0, o2=-9, o2wave=0.66, o2oct=0, fine2=7)
    unison(v, voices, detune, "Osc 1")
    amp(v, attack, 500, 0.9, 220)
    menv(v, 2, 400, 0.4, 300)
    filt(v, cut, res=res, kb=40, drive=2, env=env)
    v.update(Glide=glide, VibratoAmount=vib, VibratoSpeed=5.5)
    touch(v, 35, 50)
    wheel(v, "VibratoAmount", 40, "FilterCutoff", 10)
    return v


def lead_square(pw_depth=20, cut=3500, rate=3.0, octave2=1, glide=0, vib=0):
    v = blank()
    osc(v, sq=0, pw=0.5, o2=-8, o2wave=0.8, o2oct=octave2)
    amp(v, 3, 400, 0.9, 180)
    menv(v, 1, 350, 0.5, 200)
    filt(v, cut, res=0, kb=30, drive=3, env=10)
    lfo(v, "Osc1PulseWidth", pw_depth * 0.4, rate=rate, wave=0)
    v.update(Glide=glide, VibratoAmount=vib)
    touch(v, 35, 50)
    wheel(v, "VibratoAmount", 40, "LfoAmount1", 10)
    return v


def lead_fm(amount=30, octave=1, cut=6000, env_fm=30, decay=500, vib=8):
    v = blank()
    osc(v, o2=0, o2wave=0.0, tri=-12)
    fm(v, amount, octave, "Osc 2")
    amp(v, 3, 700, 0.8, 250)
    menv(v, 0, decay, 0.2, 300)
    filt(v, cut, res=-3, kb=40)
    v.update(EnvelopeDestination1="FmAmount", EnvelopeAmount1=env_fm, VibratoAmount=vib)
    touch(v, 30, 60)
    wheel(v, "VibratoAmount", 40, "FmAmount", 15)
    return v


def lead_glide(glide=180, cut=2500, res=6, drive=9, tone="saw"):
    v = blank()
    osc(v, saw=0 if tone == "saw" else None, sq=0 if tone == "square" else None, o2=-6, o2wave=0.5, o2oct=1)
    amp(v, 4, 500, 1.0, 200)
    menv(v, 2, 500, 0.3, 200)
    filt(v, cut, res=res, kb=50, drive=drive, env=12)
    v.update(Glide=glide, Retrigger=0, VibratoAmount=6, VibratoSpeed=5)
    touch(v, 40, 50)
    wheel(v, "VibratoAmount", 40, "FilterResonance", 15)
    return v


def lead_soft(wave2=0.2, cut=3000, vib=10, attack=40, noise=-40):
    """Flute-like: cosine and triangle with breath and vibrato."""
    v = blank()
    osc(v, tri=-6, o2=0, o2wave=wave2, noise=noise)
    amp(v, attack, 300, 0.9, 260)
    filt(v, cut, res=-6, kb=40)
    v.update(VibratoAmount=vib, VibratoSpeed=5.2)
    touch(v, 35)
    wheel(v, "VibratoAmount", 40, "Osc1NoiseGain", 20)
    return v


def lead_scream(drive=24, res=10, cut=2200, voices=3, detune=25):
    v = blank()
    osc(v, saw=0, sq=-6, o2=-6, o2wave=0.8, o2oct=1)
    unison(v, voices, detune, "Osc 1 & 2")
    amp(v, 2, 500, 1.0, 200)
    menv(v, 0, 600, 0.4, 200)
    filt(v, cut, res=res, kb=30, drive=drive, env=15)
    touch(v, 30, 50)
    wheel(v, "VibratoAmount", 40, "PreFilterDrive", 20)
    return v


def lead_chip(pw=0.5, vib=12, arp_rate=None, octave=1):
    v = blank()
    osc(v, sq=0, pw=pw, o1oct=octave - 1)
    amp(v, 0, 200, 0.8, 80)
    v.update(FilterState=0, VibratoAmount=vib, VibratoSpeed=7)
    if arp_rate:
        arp(v, arp_rate, mode=1, octaves=2, gate=80)
    touch(v, 35)
    # No pulse-width job: with the filter off nothing would take the offset a narrow pulse carries.
    wheel(v, "VibratoAmount", 50)
    return v


# ---------------------------------------------------------------------------------------------
# Pads, keys, plucks, bells

def pad(voices=6, detune=45, attack=600, release=1800, cut=1800, lfo_rate=0.2, lfo_amount=8, wave2=0.66,
        tone="saw", env=10, noise=-90):
    v = blank()
    osc(v, saw=-3 if tone == "saw" else None, tri=-3 if tone == "tri" else None,
        sq=-3 if tone == "square" else None, o2=-4, o2wave=wave2, o2oct=0, fine2=9, noise=noise)
    unison(v, voices, detune)
    amp(v, attack, 1500, 0.9, release)
    menv(v, attack * 1.5, 2500, 0.5, release)
    filt(v, cut, res=-3, kb=20, env=env)
    lfo(v, "FilterCutoff", lfo_amount, rate=lfo_rate, wave=0)
    touch(v, 10, 30)
    wheel(v, "FilterCutoff", 25, "LfoAmount1", 10)
    return v


def pad_glass(amount=25, octave=1, attack=400, release=1600, cut=5000, shimmer=6):
    v = blank()
    osc(v, o2=0, o2wave=0.0, tri=-10)
    unison(v, 5, 25)
    fm(v, amount, octave, "Osc 2")
    amp(v, attack, 1500, 0.85, release)
    menv(v, attack, 2000, 0.3, release)
    filt(v, cut, res=-6, kb=30)
    v.update(EnvelopeDestination1="FmAmount", EnvelopeAmount1=10)
    lfo(v, "FmAmount", shimmer, rate=0.3, wave=0)
    touch(v, 10, 40)
    wheel(v, "FmAmount", 15, "LfoAmount1", 10)
    return v


def keys_ep(amount=22, decay=1400, sustain=0.25, octave=1, tine=0.0):
    """Electric piano: a cosine with a bell-like FM attack that fades."""
    v = blank()
    osc(v, o2=0, o2wave=tine, tri=-14)
    fm(v, amount, octave, "Osc 2")
    amp(v, 1, decay, sustain, 450)
    menv(v, 0, decay * 0.35, 0.0, 300)
    filt(v, 7000, res=-6, kb=20)
    v.update(EnvelopeDestination1="FmAmount", EnvelopeAmount1=amount * 0.8, VelocityAmpLevel=35,
             VelocityEnvelopeLevel=50)
    touch(v, 40, 60)
    wheel(v, "VibratoAmount", 30, "FmAmount", 10)
    return v


def keys_organ(drawbar=0.0, upper=-6, perc=0, vib=8, click=-90):
    v = blank()
    osc(v, o2=0, o2wave=drawbar, o2oct=0, tri=upper, o1oct=1, noise=click)
    amp(v, 3, 200, 1.0, 90)
    filt(v, 8000, res=-6)
    v.update(VibratoAmount=vib, VibratoSpeed=6.5)
    if perc:
        v.update(EnvelopeDestination1="Osc1TriangleGain", EnvelopeAmount1=perc)
        menv(v, 0, 250, 0.0, 100)
    touch(v, 0)
    wheel(v, "VibratoAmount", 40, "Osc1TriangleGain", 30)
    return v


def keys_funk(cut=2500, res=6, pw=0.4, decay=500):
    v = blank()
    osc(v, sq=0, pw=0.5, o2=-12, o2wave=0.7, o2oct=1)
    amp(v, 0, decay, 0.0, 120)
    menv(v, 0, 150, 0.0, 100)
    filt(v, cut * pw * 2, res=res, kb=40, env=20)
    lfo(v, "Osc1PulseWidth", 3, rate=0.6)
    touch(v, 40, 60)
    wheel(v, "FilterCutoff", 20, "FilterResonance", 20)
    return v


def pluck(cut=700, env=45, decay=220, res=3, tone="saw", voices=1, detune=20, release=250):
    v = blank()
    osc(v, saw=0 if tone == "saw" else None, sq=0 if tone == "square" else None,
        tri=0 if tone == "tri" else None, o2=-9, o2wave=0.66, o2oct=1)
    if voices > 1:
        unison(v, voices, detune)
    amp(v, 0, decay * 2.5, 0.0, release)
    menv(v, 0, decay, 0.0, release)
    filt(v, cut, res=res, kb=50, drive=2, env=env)
    v["VelocityEnvelopeLevel"] = 50
    touch(v, 30, 60)
    wheel(v, "FilterCutoff", 25)
    return v


def bell(amount=45, octave=2, decay=2200, release=1800, wave=0.0, cut=9000):
    v = blank()
    osc(v, o2=0, o2wave=0.0, o2oct=0)
    fm(v, amount, octave, "Osc 2", wave)
    amp(v, 0, decay, 0.0, release)
    menv(v, 0, decay * 0.6, 0.0, release)
    filt(v, cut, res=-6, kb=20)
    v.update(EnvelopeDestination1="FmAmount", EnvelopeAmount1=amount * 0.5, VelocityAmpLevel=25)
    touch(v, 35, 60)
    wheel(v, "FmAmount", 15, "VibratoAmount", 20)
    return v


# ---------------------------------------------------------------------------------------------
# Arpeggios: any recipe plus the arpeggiator

def arpeggio(sound, rate="1/16", mode=1, octaves=1, gate=50, repeat=1, sync=1, free=250):
    return arp(sound, rate, mode, octaves, gate, repeat, sync, free)


# ---------------------------------------------------------------------------------------------
# Percussion

def kick(pitch=90, decay=260, click=-30, drive=6, tone=0.0, sweep=45):
    """A cosine swept down from two octaves above by both envelope routes."""
    v = blank()
    osc(v, o2=0, o2wave=tone, o2oct=-1, noise=click)
    amp(v, 0, decay, 0.0, decay * 0.6)
    menv(v, 0, sweep, 0.0, 40)
    filt(v, 3000, res=-6, drive=drive)
    v.update(EnvelopeDestination1="Pitch", EnvelopeAmount1=pitch, EnvelopeDestination2="Pitch",
             EnvelopeAmount2=pitch)
    touch(v, 50, 40)
    wheel(v, "Pitch", 10)
    return v


def snare(noise=0, body=-6, decay=180, cut=5000, kind=0, snap=40):
    v = blank()
    osc(v, noise=noise, o2=body, o2wave=0.2, o2oct=0)
    amp(v, 0, decay, 0.0, decay * 0.5)
    menv(v, 0, 30, 0.0, 30)
    filt(v, cut, res=0, kind=kind, drive=4)
    v.update(EnvelopeDestination2="Pitch", EnvelopeAmount2=snap)
    touch(v, 45, 40)
    wheel(v, "FilterCutoff", 20)
    return v


def hat(decay=60, cut=7000, res=3, kind=1, metal=0):
    v = blank()
    osc(v, noise=0, o2=-90 if not metal else -8, o2wave=0.8, o2oct=2)
    if metal:
        fm(v, metal, 2, "Osc 2", 1.0)
    amp(v, 0, decay, 0.0, decay * 0.6)
    filt(v, cut, res=res, kind=kind)
    touch(v, 50)
    wheel(v, "FilterCutoff", 20)
    return v


def clap(decay=220, cut=1500, res=6):
    v = blank()
    osc(v, noise=0)
    amp(v, 0, decay, 0.0, decay * 0.5)
    filt(v, cut, res=res, kind=2)
    lfo(v, "Volume", -15, rate=35, wave=3)
    touch(v, 45)
    wheel(v, "FilterCutoff", 20)
    return v


def tom(pitch=36, decay=380, tone=0.1):
    v = blank()
    osc(v, o2=0, o2wave=tone, noise=-24)
    amp(v, 0, decay, 0.0, decay * 0.5)
    menv(v, 0, 90, 0.0, 60)
    filt(v, 4000, res=-6, drive=3)
    v.update(EnvelopeDestination1="Pitch", EnvelopeAmount1=pitch)
    touch(v, 45, 40)
    wheel(v, "Pitch", 10)
    return v


def perc_fm(amount=60, octave=1, decay=160, wave=0.0, pitch=20):
    v = blank()
    osc(v, o2=0, o2wave=min(wave, 0.8), o2oct=0)
    fm(v, amount, octave, "Osc 2", 0.3)
    amp(v, 0, decay, 0.0, decay * 0.5)
    menv(v, 0, decay * 0.4, 0.0, 50)
    filt(v, 9000, res=-6)
    v.update(EnvelopeDestination1="Pitch", EnvelopeAmount1=pitch, EnvelopeDestination2="FmAmount",
             EnvelopeAmount2=amount * 0.4)
    touch(v, 45, 50)
    wheel(v, "FmAmount", 20)
    return v


# ---------------------------------------------------------------------------------------------
# Effects

def riser(time=2500, pitch=24, noise=-12, cut=800, env=40):
    v = blank()
    osc(v, saw=-3, noise=noise, o2=-6, o2wave=0.66)
    unison(v, 5, 40)
    amp(v, time, 500, 1.0, 600)
    menv(v, time, 200, 1.0, 600)
    filt(v, cut, res=4, env=env)
    v.update(EnvelopeDestination2="Pitch", EnvelopeAmount2=pitch / 2.0)
    wheel(v, "FilterCutoff", 25)
    return v


def drop(time=900, pitch=-60, cut=4000, tone="saw"):
    v = blank()
    osc(v, saw=0 if tone == "saw" else None, sq=0 if tone == "square" else None, o2=-4, o2wave=0.0, o2oct=-1)
    amp(v, 2, time * 1.4, 0.0, 300)
    menv(v, 0, time, 0.0, 300)
    filt(v, cut, res=2, drive=6)
    v.update(EnvelopeDestination1="Pitch", EnvelopeAmount1=pitch)
    touch(v, 20)
    wheel(v, "FilterCutoff", 20)
    return v


def siren(rate=0.8, depth=40, wave=1, tone="square", cut=3000):
    v = blank()
    osc(v, sq=0 if tone == "square" else None, saw=0 if tone == "saw" else None,
        o2=0 if tone == "cos" else None, o2wave=0.0)
    amp(v, 30, 300, 1.0, 300)
    filt(v, cut, res=2)
    lfo(v, "Pitch", depth, rate=rate, wave=wave)
    wheel(v, "LfoFreeRate", 20)
    return v


def noise_sweep(rate=0.15, depth=35, cut=1200, res=12, kind=2, attack=400):
    v = blank()
    osc(v, noise=0, o2=-20, o2wave=0.0)
    amp(v, attack, 800, 1.0, 900)
    filt(v, cut, res=res, kind=kind)
    lfo(v, "FilterCutoff", depth, rate=rate, wave=1)
    wheel(v, "LfoFreeRate", 20, "FilterResonance", 15)
    return v


def laser(pitch=-80, decay=250, fm_amount=20, repeat_rate=None):
    v = blank()
    osc(v, sq=-3, o2=0, o2wave=0.8, o2oct=1)
    fm(v, fm_amount, 1, "Osc 2")
    amp(v, 0, decay, 0.0, 120)
    menv(v, 0, decay * 0.8, 0.0, 100)
    filt(v, 8000, res=0)
    v.update(EnvelopeDestination1="Pitch", EnvelopeAmount1=pitch, EnvelopeDestination2="FmAmount",
             EnvelopeAmount2=15)
    if repeat_rate:
        arp(v, repeat_rate, mode=0, octaves=0, gate=60)
    touch(v, 30, 50)
    wheel(v, "FilterCutoff", 20)
    return v


def texture(rate=6.0, wave=5, dest="FilterCutoff", depth=25, cut=1500, res=10, tone="saw", voices=3):
    """A held note broken up by a fast or random LFO."""
    v = blank()
    osc(v, saw=0 if tone == "saw" else None, sq=0 if tone == "square" else None, noise=-18,
        o2=-6, o2wave=0.3, o2oct=1)
    unison(v, voices, 35)
    amp(v, 60, 600, 1.0, 700)
    filt(v, cut, res=res, kb=20)
    lfo(v, dest, depth, rate=rate, wave=wave)
    wheel(v, "LfoFreeRate", 20, "LfoAmount1", 10)
    return v


def drone(voices=7, detune=60, cut=900, lfo_rate=0.07, fm_amount=8, attack=1200, release=2500):
    v = blank()
    osc(v, saw=-3, o2=-3, o2wave=0.4, o2oct=-1, o1oct=-1)
    unison(v, voices, detune)
    amp(v, attack, 2000, 1.0, release)
    filt(v, cut, res=4, kb=10)
    lfo(v, "FilterCutoff", 12, rate=lfo_rate, wave=0)
    v.update(LfoDestination2="UnisonDetune", LfoAmount2=fm_amount)
    wheel(v, "FilterCutoff", 25, "UnisonDetune", 20)
    return v


# ---------------------------------------------------------------------------------------------
# MPE: per-note pressure and slide

def mpe(sound, pressure="FilterCutoff", pressure_amount=30, slide="Osc2Waveform", slide_amount=40,
        pressure2=None, pressure2_amount=0, slide2=None, slide2_amount=0, bend=12):
    # The second oscillator turns into a narrow pulse past 0.8; keep slides and pressure short of it.
    headroom = max(0.0, 0.8 - sound["Osc2Waveform"]) * 100
    if slide == "Osc2Waveform":
        slide_amount = min(slide_amount, headroom)
    if pressure == "Osc2Waveform":
        pressure_amount = min(pressure_amount, headroom)
    sound.update(PressureDestination1=pressure, PressureAmount1=pressure_amount, SlideDestination1=slide,
                 SlideAmount1=slide_amount, PitchBendRange=bend)
    if pressure2:
        sound.update(PressureDestination2=pressure2, PressureAmount2=pressure2_amount)
    if slide2:
        sound.update(SlideDestination2=slide2, SlideAmount2=slide2_amount)
    return sound
