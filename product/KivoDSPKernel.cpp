#include "KivoDSPKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "KivoParameterList.h"
#include "Math/SignalProcessing.h"
#include "Parameters/ModulationDestination.h"
#include "ProcessBlock/BufferChecks.h"
#include "ProcessBlock/ScopedFlushDenormals.h"
#include "ProcessBlock/Sync/ArpeggiatorPlayMode.h"

namespace
{
using K = KivoParameterList;

// Stepped values arrive as floats: halves round away from zero; NaN and values past int saturate.
int roundedInt(float value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(std::round(value), -2147483520.0f, 2147483520.0f));
}

VarnikDSP::ArpeggiatorPlayModeList productPlayModes()
{
    namespace Modes = VarnikDSP::ArpeggiatorPlayModes;
    return {Modes::Normal, Modes::Up, Modes::Down, Modes::UpAndDown, Modes::Random};
}
} // namespace

const std::vector<ParameterElement> KivoDSPKernel::modulatedParameters = {
    {K::Volume, true},          {K::VibratoAmount, true},    {K::UnisonDetune, true},
    {K::Osc1TriangleGain, true}, {K::Osc1SawtoothGain, true}, {K::Osc1SquareGain, true},
    {K::Osc1NoiseGain, true},   {K::Osc1PulseWidth, true},   {K::Osc1Octave, true},
    {K::Osc1Fine, true},        {K::Osc2Waveform, true},     {K::Osc2Gain, true},
    {K::Osc2Octave, true},      {K::Osc2Fine, true},         {K::FmWaveform, true},
    {K::FmAmount, true},        {K::FmOctave, true},         {K::PreFilterDrive, true},
    {K::FilterCutoff, true},    {K::FilterResonance, true},  {K::LfoSyncRate, true},
    {K::LfoFreeRate, true},     {K::LfoAmount1, true},       {K::LfoAmount2, true},
};

KivoDSPKernel::KivoDSPKernel()
    : arpStage(std::make_unique<ArpStage>(productPlayModes())),
      peakMeter(std::make_unique<PeakMeter>(true)),
      volume(std::make_unique<Gain>()),
      spareOutput(kMaxBlockFrames, 0.0f)
{
    // Routing amounts of 100 % move a bound destination across its whole span.
    ModulationDestination::ratioFactor = 0.01f;
    mpeRelativeTimbre = false;

    auto list = std::make_unique<KivoParameterList>();
    allocParameters(list.release());

    synth = std::make_unique<KivoPolySynth>(1, &parameterBuffers);
    for (auto& voice : synth->voices)
    {
        voice->parameters = parameterList;
        voice->retrigger = synth->retrigger;
        voice->updateRetrigger();
    }

    parameterBuffers.setModulatedParameters(modulatedParameters, 1);

    arpStage->parameterMap = {{K::ArpeggiatorSyncMode, ArpStage::SyncModeCode},
                              {K::ArpeggiatorGate, ArpStage::GateCode},
                              {K::ArpeggiatorPlayMode, ArpStage::PlayModeCode},
                              {K::ArpeggiatorOctaveRange, ArpStage::OctaveRangeCode},
                              {K::ArpeggiatorRepeat, ArpStage::RepeatCode}};

    initParameters();
}

KivoDSPKernel::~KivoDSPKernel() = default;

KivoDSPKernel* createKivoDSPKernel()
{
    return new KivoDSPKernel();
}

// ---------------------------------------------------------------------------------------------
// Set-up

void KivoDSPKernel::setup()
{
    MidiKernel::setup();
    arpStage->init(sampleRate);
    synth->init(voiceChannelCount, sampleRate);
    soundOffFrames = std::max(1l, std::lround(sampleRate * soundOffSeconds));
    soundOffLeft = 0;
    isSetUp = true;
}

void KivoDSPKernel::clear()
{
    synth->clear();
}

// ---------------------------------------------------------------------------------------------
// Render

void KivoDSPKernel::process(unsigned long frames, unsigned long offset, long third)
{
    // Filter and envelope tails decay into the denormal range, where the maths gets slow.
    ScopedFlushDenormals flushDenormals;
    frames = std::min(frames, maximumFrames);

    // 1. Stepped values, clear request, ramps, output cleared, held notes handed on.
    InstrumentDSPKernel::process(frames, offset, third);
    if (frames == 0)
        return;

    // 2, 3. Host context.
    synth->processContext(musicalContext, transportState, offset);
    arpStage->updateContext(musicalContext, transportState);

    // 4. This call's parameter buffers.
    parameterList->checkOutBuffers(frames, &parameterBuffers);

    // 5, 6. Arpeggiator: the notes it plays in this call reach the voice in this call. A step length
    // does not glide: the clock takes the rates where their ramps end, never a length on the way
    // between two rates, which would put steps on neither grid and lose the one that was due.
    const float syncRate = engineParameter(K::ArpeggiatorSyncRate)->getEndValue();
    const float freeRate = engineParameter(K::ArpeggiatorFreeRate)->getEndValue();
    arpStage->process(frames, offset, &syncRate, &freeRate, nullptr, nullptr);
    if (arpStage->isOn)
        synth->setNotesState(&arpStage->arpeggiator->outputNotes);

    // 7, 8. Control signals, and the LFO meter (live whether or not a note sounds).
    synth->preProcess(frames);
    setFeedback(K::LfoMeter, synth->lfoMeterValue);

    // 9. The voices.
    float* out = spareOutput.data();
    if (outputs != nullptr && (*outputs)[0] != nullptr)
        out = (*outputs)[0] + offset;
    SignalProcessing::clear(out, frames);
    for (auto& voice : synth->voices)
    {
        if (!voice->isComputing)
            continue;
        voice->process(synth->voiceBuffer.data(), frames, 0);
        SignalProcessing::add(out, synth->voiceBuffer.data(), out, frames);
    }

    // 10, 11. Fixed gain, then the volume sample by sample. A volume that holds still is one
    // factor, taken again only when its value moves.
    SignalProcessing::mul_s(out, synth->outputGain, out, frames);
    float* volumeBuffer = parameterBuffers[K::Volume];
    if (volumeBuffer != nullptr && BufferChecks::holdsStill(volumeBuffer, frames))
    {
        if (volumeBuffer[0] != heldVolume)
        {
            heldVolumeFactor = Gain::factorsOf(volumeBuffer, 1, nullptr).value;
            heldVolume = volumeBuffer[0];
        }
        SignalProcessing::mul_s(out, heldVolumeFactor, out, frames);
    }
    else
    {
        GainParameters level;
        level.gain = 0.0f;
        level.gainBuffer = volumeBuffer;
        level.useGainBuffer = level.gainBuffer != nullptr;
        volume->process(out, frames, level);
    }

    // All sound off: a few milliseconds of fade, then silence.
    if (soundOffLeft > 0)
        fadeForSoundOff(out, frames);

    // 12. Meter.
    peakMeter->process(out, frames, 0);
    setFeedback(K::Peak, peakMeter->getLevel(0));

    // 13. The voice is mono: every further channel carries the same signal.
    if (outputs != nullptr && out != spareOutput.data())
    {
        const int count = std::min(channels, BufferList::maximumChannels);
        for (int c = 1; c < count; ++c)
            if (float* channel = (*outputs)[c])
                std::memcpy(channel + offset, out, frames * sizeof(float));
    }

    // 14. Modulated values for the interface.
    fillModulationFeedbacks(&parameterBuffers, modulatedParameters);
}

void KivoDSPKernel::allSoundOff()
{
    if (soundOffLeft == 0)
        soundOffLeft = soundOffFrames;
}

void KivoDSPKernel::fadeForSoundOff(float* out, unsigned long frames)
{
    const unsigned long n = std::min(frames, soundOffLeft);
    const float step = 1.0f / static_cast<float>(soundOffFrames);
    for (unsigned long i = 0; i < n; ++i)
        out[i] *= static_cast<float>(soundOffLeft - 1 - i) * step;
    SignalProcessing::clear(out + n, frames - n);
    soundOffLeft -= n;
    if (soundOffLeft == 0)
        resetAfterSoundOff();
}

void KivoDSPKernel::resetAfterSoundOff()
{
    synth->clear();

    // The arpeggiator forgets its step and its sounding notes; the next key starts the sequence
    // and its clock from the first step.
    VarnikDSP::Arpeggiator& arpeggiator = *arpStage->arpeggiator;
    arpeggiator.soundingNotes.clear();
    arpeggiator.stepNotes.clear();
    arpeggiator.outputNotes.notesProcessed();
    arpeggiator.position = 0;
    arpeggiator.cycleCount = 0;
    arpeggiator.finished = false;
    arpeggiator.repeatCount = 0;
    arpeggiator.restartRequested = false;
    allKeysReleased = true;

    // Keys still held on other channels than the silenced one start afresh.
    if (!heldNotes.notes.empty())
    {
        heldNotes.changed = true;
        notesChanged = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Stepped parameters

void KivoDSPKernel::updateParameter(unsigned long index, float value)
{
    const int v = roundedInt(value);
    auto& voices = synth->voices;

    switch (index)
    {
        case K::PitchBendRange:
            synth->pitchBendRange = static_cast<float>(v);
            break;
        case K::Retrigger:
            synth->retrigger = v != 0;
            for (auto& voice : voices)
            {
                voice->retrigger = synth->retrigger;
                voice->updateRetrigger();
            }
            break;
        case K::UnisonVoiceCount:
            for (auto& voice : voices)
                voice->unisonVoiceCount = static_cast<unsigned long>(std::clamp(v, 1, 7));
            break;
        case K::UnisonTarget:
            for (auto& voice : voices)
                voice->unisonTarget = v;
            break;
        case K::ModWheelDestination1:
            for (auto& voice : voices)
                voice->modWheelRoute1.destinationIndex = v;
            break;
        case K::ModWheelDestination2:
            for (auto& voice : voices)
                voice->modWheelRoute2.destinationIndex = v;
            break;
        case K::PressureDestination1:
            for (auto& voice : voices)
                voice->pressureRoute1.destinationIndex = v;
            break;
        case K::PressureDestination2:
            for (auto& voice : voices)
                voice->pressureRoute2.destinationIndex = v;
            break;
        case K::SlideDestination1:
            for (auto& voice : voices)
                voice->slideRoute1.destinationIndex = v;
            break;
        case K::SlideDestination2:
            for (auto& voice : voices)
                voice->slideRoute2.destinationIndex = v;
            break;
        case K::ArpeggiatorState:
            arpStage->isOn = v != 0;
            // The next render call hands the held notes to the arpeggiator or straight to the
            // voice, even when no key changed since they were last handed on.
            heldNotes.changed = true;
            updateNotesState();
            break;
        case K::FmDestination:
            for (auto& voice : voices)
                voice->fmDestination = v;
            break;
        case K::EnvelopeDestination1:
            for (auto& voice : voices)
                voice->envelopeRoute1.destinationIndex = v;
            break;
        case K::EnvelopeDestination2:
            for (auto& voice : voices)
                voice->envelopeRoute2.destinationIndex = v;
            break;
        case K::VelocityEnvelopeLevel:
            for (auto& voice : voices)
                voice->velocityEnvelopeLevel = value;
            break;
        case K::VelocityAmpLevel:
            for (auto& voice : voices)
                voice->velocityAmpLevel = value;
            break;
        case K::FilterState:
            for (auto& voice : voices)
                voice->filterStage->setFilterState(v != 0);
            break;
        case K::FilterType:
            for (auto& voice : voices)
                voice->filterStage->setFilterType(v);
            break;
        case K::DoubleFilter:
            for (auto& voice : voices)
                voice->filterStage->setFilterOrder(v == 1 ? 2 : 1);
            break;
        case K::LfoSyncMode:
            for (auto& voice : voices)
                voice->lfo->syncMode = v;
            break;
        case K::LfoWaveform:
            for (auto& voice : voices)
                voice->lfo->waveform = (v >= 1 && v <= 5) ? v : 0;
            break;
        case K::LfoDestination1:
            for (auto& voice : voices)
                voice->lfoRoute1.destinationIndex = v;
            break;
        case K::LfoDestination2:
            for (auto& voice : voices)
                voice->lfoRoute2.destinationIndex = v;
            break;
        default:
            break;
    }

    if (index != K::PitchBendRange && index != K::Retrigger && index != K::ArpeggiatorState)
        arpStage->updateParameter(index, value);
}

// ---------------------------------------------------------------------------------------------
// Randomise (message thread: touches no engine state)

float KivoDSPKernel::getFineTunedRandomize(const std::map<int, float>&, int index, float value)
{
    auto r = [this] { return getRandomGenerator().nextUnit(); };
    switch (index)
    {
        case K::Volume:
            return -6.0f;
        case K::MasterDetune:
            return 0.0f;
        case K::Glide:
            return 200.0f * r();
        case K::VibratoAmount:
            return 30.0f * r();
        case K::UnisonDetune:
            return 50.0f * r();
        case K::ArpeggiatorState:
        {
            const float x = r();
            return std::round(x * x);
        }
        case K::ArpeggiatorGate:
            return 50.0f + 50.0f * r();
        case K::ArpeggiatorOctaveRange:
        case K::ArpeggiatorRepeat:
            return std::round(4.0f * std::pow(r(), 3.0f));
        case K::Osc1NoiseGain:
            return 70.0f * r() - 90.0f;
        case K::Osc1Fine:
        case K::Osc2Fine:
        {
            // Bent toward 0: the ends stay, 25 becomes 6.25.
            const float x = value / 50.0f;
            return 50.0f * (x - 0.75f * x) / (std::fabs(x) * -2.0f * 0.75f + 0.75f + 1.0f);
        }
        case K::AmpAttack:
            return 2.0f + 498.0f * r();
        case K::FilterType:
            return 0.0f;
        case K::FilterCutoff:
            return value < 1500.0f ? 1500.0f : std::min(value, 20000.0f);
        case K::FilterResonance:
            return 13.0f * r() - 10.0f;
        case K::FilterKeyboard:
            return 30.0f * r();
        case K::DoubleFilter:
            return 0.0f;
        default:
            return value;
    }
}

// ---------------------------------------------------------------------------------------------
// MIDI state

void KivoDSPKernel::updatePitchBendState()
{
    ParameterRamper& ramper = *synth->pitchBendRamper;
    if (ramper.target.load(std::memory_order_relaxed) != pitchBend)
        ramper.setTarget(pitchBend);
}

void KivoDSPKernel::updateModWheelState()
{
    ParameterRamper& ramper = *synth->modWheelRamper;
    if (ramper.target.load(std::memory_order_relaxed) != modWheel)
        ramper.setTarget(modWheel);
}

void KivoDSPKernel::updateChannelPitchBendState()
{
    synth->mpeBuffers->setPitchBendPositions(channelPitchBends, 0.0f);
}

void KivoDSPKernel::updateChannelPressureState()
{
    synth->mpeBuffers->setPressures(pressures, 0.0f);
}

void KivoDSPKernel::updateMPETimbreState()
{
    synth->mpeBuffers->setTimbres(timbres, 0.0f);
}

void KivoDSPKernel::checkNotesStateUpdate()
{
    if (!isSetUp)
        return;

    if (arpStage->isOn)
    {
        VarnikDSP::Arpeggiator& arpeggiator = *arpStage->arpeggiator;
        arpeggiator.setNotesState(&heldNotes);
        if (allKeysReleased)
        {
            // The first key after silence starts the sequence from its first step, at once.
            arpStage->clock->counter = 0;
            // On the host's grid, a step that passed just before the key counts as the key's own.
            if (arpStage->clock->stepJustPassed())
                arpStage->clock->catchStep();
            arpeggiator.position = 0;
            arpeggiator.cycleCount = 0;
            arpeggiator.finished = false;
            arpeggiator.repeatCount = 99;
            allKeysReleased = false;
        }
        synth->setNotesState(&arpeggiator.outputNotes);
    }
    else
    {
        synth->setNotesState(&heldNotes);
    }

    if (heldNotes.notes.empty())
        allKeysReleased = true;
}
