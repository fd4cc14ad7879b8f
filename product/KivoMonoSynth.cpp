#include "KivoMonoSynth.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "KivoParameterList.h"
#include "Math/SignalProcessing.h"
#include "ModulationDestinations.h"
#include "Parameters/ParameterBufferList.h"
#include "Parameters/ParameterList.h"

namespace
{
using K = KivoParameterList;
using VarnikDSP::Oscillator;
using VarnikDSP::OscType;

std::vector<OscType> oscillator1Members()
{
    return {{Oscillator::triangle, Oscillator::none},
            {Oscillator::saw, Oscillator::none},
            {Oscillator::square, Oscillator::phaseCurver},
            {Oscillator::noise, Oscillator::none}};
}

std::vector<OscType> morphingMembers()
{
    return {{Oscillator::cosine, Oscillator::none},
            {Oscillator::triangle, Oscillator::none},
            {Oscillator::saw, Oscillator::none},
            {Oscillator::square, Oscillator::phaseCurver}};
}
} // namespace

KivoMonoSynth::KivoMonoSynth()
    : filterStage(std::make_unique<FilterStage>()),
      lfo(std::make_unique<Lfo>()),
      ampVelocityBuffer(kMaxBlockFrames, 0.0f),
      envelopeVelocityBuffer(kMaxBlockFrames, 0.0f),
      lfoBuffer(kMaxBlockFrames, 0.0f),
      oscillator1(std::make_unique<VarnikDSP::OscillatorBank>(oscillator1Members())),
      oscillator2(std::make_unique<VarnikDSP::MultitimbralOscillator>(morphingMembers(), true)),
      oscillator2Gain(std::make_unique<Gain>()),
      fmOscillator(std::make_unique<VarnikDSP::MultitimbralOscillator>(morphingMembers(), false)),
      ampEnvelope(std::make_unique<VarnikDSP::ADSR>()),
      modEnvelope(std::make_unique<VarnikDSP::ADSR>()),
      drive(std::make_unique<Gain>()),
      oscillator1Buffer(kMaxBlockFrames, 0.0f),
      oscillator2Buffer(kMaxBlockFrames, 0.0f),
      mixBuffer(kMaxBlockFrames, 0.0f),
      detuneBuffer(kMaxBlockFrames, 0.0f),
      fmPitchBuffer(kMaxBlockFrames, 0.0f),
      ampEnvelopeBuffer(kMaxBlockFrames, 0.0f),
      modEnvelopeBuffer(kMaxBlockFrames, 0.0f),
      silentBuffer(kMaxBlockFrames, 0.0f),
      oscillator1PitchStore(maximumUnisonVoices * kMaxBlockFrames, 0.0f),
      oscillator2PitchStore(maximumUnisonVoices * kMaxBlockFrames, 0.0f),
      fmStore(maximumUnisonVoices * kMaxBlockFrames, 0.0f),
      oscillator2Level(kMaxBlockFrames, 0.0f),
      oscillator1LevelStore(4 * kMaxBlockFrames, 0.0f)
{
    for (unsigned long k = 0; k < maximumUnisonVoices; ++k)
    {
        oscillator1Pitches[k] = oscillator1PitchStore.data() + k * kMaxBlockFrames;
        oscillator2Pitches[k] = oscillator2PitchStore.data() + k * kMaxBlockFrames;
        fmBuffers[k] = fmStore.data() + k * kMaxBlockFrames;
    }

    restartFrames.reserve(64);
    envelopeRestarts.reserve(64);
    oscillator2->pulseWidthFromPosition = true;
    fmOscillator->pulseWidthFromPosition = true;
    // A new note's attack starts from the level reached, never with a fade to 0 first.
    ampEnvelope->attackFromCurrentLevel = true;
    modEnvelope->attackFromCurrentLevel = true;
    // The LFO leaves the voice smoothed at 100 Hz, its depth unsquared.
    lfo->smoothingOn = true;
    lfo->squareDepth = false;
    filterStage->setFilterState(true);

    destinationGroups.push_back(std::make_unique<BaseDestinations>());
    destinationGroups.push_back(std::make_unique<ModulationDestinations>(ModulatorEnvelope));
    destinationGroups.push_back(std::make_unique<ModulationDestinations>(ModulatorController));
}

KivoMonoSynth::~KivoMonoSynth() = default;

void KivoMonoSynth::init(int newChannels, double newSampleRate)
{
    MonoSynth::init(newChannels, newSampleRate);
    const int copies = static_cast<int>(maximumUnisonVoices);
    oscillator1->init(copies * newChannels, newSampleRate);
    oscillator2->init(copies * newChannels, newSampleRate);
    fmOscillator->init(copies, newSampleRate);
    oscillator2Gain->init(newChannels, newSampleRate);
    drive->init(newChannels, newSampleRate);
    filterStage->init(newChannels, newSampleRate);
    ampEnvelope->init(1, newSampleRate);
    modEnvelope->init(1, newSampleRate);
    lfo->init(1, newSampleRate);

    if (!destinationsLinked)
    {
        linkDestinations();
        destinationsLinked = true;
    }
}

void KivoMonoSynth::linkDestinations()
{
    for (auto& group : destinationGroups)
    {
        for (ModulationDestination& entry : group->entries)
        {
            if (entry.name == "None")
            {
                entry.buffer = nullptr;
                continue;
            }
            if (entry.name == "Pitch")
            {
                entry.buffer = noteBuffers->pitch;
                continue;
            }
            if (parameters == nullptr)
                continue;
            if (auto* p = dynamic_cast<Parameter*>(parameters->getParameter(entry.name)))
                entry.bindToVoice(p, parameterBuffers, voiceIndex);
        }
    }
}

void KivoMonoSynth::clearBlocks()
{
    oscillator1->clear();
    oscillator2->clear();
    fmOscillator->clear();
    oscillator2Gain->clear();
    drive->clear();
    ampEnvelope->clear();
    modEnvelope->clear();
    filterStage->clear();
}

void KivoMonoSynth::clear()
{
    clearBlocks();
    // A clear silences the voice at once: no filter tail rings on.
    filterStage->filter.clear();
    pendingNotes.clear();
    SignalProcessing::clear(noteBuffers->pitch, kMaxBlockFrames);
    SignalProcessing::clear(noteBuffers->trigger, kMaxBlockFrames);
    noteBuffers->gate->clear();
    noteBuffers->velocity->clear();
    currentNote.velocity = 0;
    // The blocks were just cleared: the check must not clear them a second time.
    isComputing = false;
    checkIsComputing();
}

namespace
{
// A filter still ringing above this (-120 dB) keeps the voice running: stopping it there would
// leave the tail to resume, as a click, when the next note wakes the voice.
constexpr float filterTailFloor = 1.0e-6f;
} // namespace

bool KivoMonoSynth::isFinished()
{
    return ampEnvelope->level == 0.0f && filterStage->tailLevel(0) < filterTailFloor;
}

void KivoMonoSynth::releaseNow()
{
    ampEnvelope->state = VarnikDSP::ADSR::FastRelease;
    modEnvelope->state = VarnikDSP::ADSR::FastRelease;
}

void KivoMonoSynth::processContext(MusicalContextStruct context, TransportStateStruct transport, unsigned long offset)
{
    lfo->processContext(context, transport, offset);
}

void KivoMonoSynth::updateRetrigger()
{
    ampEnvelope->retrigger = retrigger;
    modEnvelope->retrigger = retrigger;
    filterStage->setRetrigger(retrigger);
}

bool KivoMonoSynth::checkIsComputing()
{
    // Silent: the amplitude envelope has ended and the gate closed by the end of the last call, and
    // the filter has stopped ringing (stopping it earlier would leave its tail to resume as a click
    // when the next note wakes the voice).
    const bool silent = ampEnvelope->level == 0.0f && noteBuffers->gate->value == 0.0f
                        && filterStage->tailLevel(0) < filterTailFloor;
    // Just fallen silent: the next note starts from cleared blocks, also when it is already
    // waiting, so where render calls begin never changes how a note after silence starts.
    if (isComputing && silent)
        clearBlocks();

    mustCompute = currentNote.velocity != 0 || !silent || !pendingNotes.empty();
    return mustCompute;
}

void KivoMonoSynth::process(float* output, unsigned long frames, unsigned long channelOffset)
{
    frames = std::min(frames, kMaxBlockFrames);
    if (frames == 0)
        return;

    // The oscillators restart wherever a note starts on a silent amplitude envelope, in segments
    // between those frames.
    float* mix = mixBuffer.data();
    SignalProcessing::clear(mix, frames);
    unsigned long from = 0;
    for (std::size_t r = 0; r <= restartFrames.size(); ++r)
    {
        const unsigned long to = r < restartFrames.size() ? std::min(restartFrames[r], frames) : frames;
        if (to > from)
            renderOscillators(mix, from, to - from, channelOffset);
        if (r < restartFrames.size())
        {
            oscillator1->clear();
            oscillator2->clear();
        }
        from = std::max(from, to);
    }

    // 6. Amplitude envelope.
    SignalProcessing::mul(mix, ampEnvelopeBuffer.data(), output, frames);

    // 7. Drive, saturation and filter, only with the filter on.
    if (filterStage->isOn)
        runFilter(output, frames, channelOffset);
}

void KivoMonoSynth::findRestarts(unsigned long frames)
{
    restartFrames.clear();
    // The envelope's output at a frame is the level it had reached before that frame's events: at
    // the first frame of a call, the level the last call ended on. A note restarts the voice where
    // that level is 0, wherever the call begins.
    const float* trigger = noteBuffers->trigger;
    const float* level = ampEnvelopeBuffer.data();
    const float* gate = noteBuffers->gate->buffer.data();
    envelopeRestarts.clear();
    for (unsigned long i = 0; i < frames; ++i)
    {
        if (trigger[i] > 0.0f && level[i] == 0.0f)
        {
            restartFrames.push_back(i);
            if (i == 0 ? !modEnvelope->gateWasOpen : gate[i - 1] == 0.0f)
                envelopeRestarts.push_back(i);
        }
    }
}

void KivoMonoSynth::renderOscillators(float* mix, unsigned long from, unsigned long length, unsigned long channelOffset)
{
    auto at = [from](float* x) { return x != nullptr ? x + from : nullptr; };

    // 1. FM routing.
    float* fmFrom[maximumUnisonVoices];
    for (unsigned long k = 0; k < maximumUnisonVoices; ++k)
        fmFrom[k] = fmBuffers[k] + from;
    float** fm = fmSilent ? nullptr : fmFrom;
    float** fmToOscillator1 = (fmDestination == 0 || fmDestination == 1) ? fm : nullptr;
    float** fmToOscillator2 = (fmDestination == 0 || fmDestination == 2) ? fm : nullptr;

    // 3. Unison gain: -3 dB for one copy, 1.5 dB less for every further copy.
    const unsigned long copies = std::clamp(unisonVoiceCount, 1ul, maximumUnisonVoices);
    if (copies != unisonGainCopies)
    {
        const auto level = static_cast<float>(97.0 - 1.5 * static_cast<double>(copies - 1));
        unisonGain = static_cast<float>(std::exp((static_cast<double>(level) - 100.0) * std::log(10.0) / 20.0));
        unisonGainCopies = copies;
    }

    const auto voiceChannels = static_cast<unsigned long>(std::max(channels, 1));

    // 4. Oscillator 1.
    {
        const unsigned long count = unisonTarget == 2 ? 1 : copies;
        // The member gains as factors, once for all copies: each copy multiplies by exactly the
        // factors the bank's own conversion would give it.
        LinearGain levels[4];
        float* gains[4];
        for (std::size_t k = 0; k < 4; ++k)
        {
            gains[k] = at(oscillator1Gains[k]);
            levels[k] = Gain::factorsOf(gains[k], length, oscillator1LevelStore.data() + k * kMaxBlockFrames,
                                         oscillator1LevelCaches[k]);
        }
        VarnikDSP::OscillatorBankParameters p;
        p.oscillator.useFrequencyBuffer = true;
        // The phase curver clips a moving width in place.
        p.oscillator.shapeBuffer = at(writableParameterBuffer(K::Osc1PulseWidth));
        p.oscillator.useShapeBuffer = p.oscillator.shapeBuffer != nullptr;
        p.oscillator.phaseModulation = fmToOscillator1;
        p.gains = gains;
        p.levels = levels;
        float* buffer = oscillator1Buffer.data();
        for (unsigned long k = 0; k < count; ++k)
        {
            p.oscillator.frequencyBuffer = oscillator1Pitches[k] + from;
            oscillator1->process(buffer, length, voiceChannels * k + channelOffset, p);
            if (unisonTarget != 2)
                SignalProcessing::mul_s_add(buffer, unisonGain, mix + from, mix + from, length);
            else
                SignalProcessing::add(buffer, mix + from, mix + from, length);
        }
    }

    // 5. Oscillator 2.
    {
        const unsigned long count = unisonTarget == 1 ? 1 : copies;
        VarnikDSP::MultitimbralOscillatorParameters p;
        p.oscillator.useFrequencyBuffer = true;
        p.oscillator.phaseModulation = fmToOscillator2;
        p.positionBuffer = at(parameterBuffer(K::Osc2Waveform));
        // The level of oscillator 2 as a factor, worked out once for all copies: exactly the factor
        // the gain block would multiply each copy by.
        const LinearGain level =
            Gain::factorsOf(at(parameterBuffer(K::Osc2Gain)), length, oscillator2Level.data(), oscillator2LevelCache);
        float* buffer = oscillator2Buffer.data();
        for (unsigned long k = 0; k < count; ++k)
        {
            p.oscillator.frequencyBuffer = oscillator2Pitches[k] + from;
            oscillator2->process(buffer, length, voiceChannels * k + channelOffset, p);
            Gain::apply(buffer, length, level);
            if (unisonTarget != 1)
                SignalProcessing::mul_s_add(buffer, unisonGain, mix + from, mix + from, length);
            else
                SignalProcessing::add(buffer, mix + from, mix + from, length);
        }
    }

}

void KivoMonoSynth::runFilter(float* output, unsigned long frames, unsigned long channelOffset)
{
    // A drive of 0 dB throughout is a factor of exactly 1: nothing to apply.
    float* driveDecibels = parameterBuffer(K::PreFilterDrive);
    int driven = driveDecibels != nullptr && driveDecibels[0] != 0.0f ? 1 : 0;
    if (driveDecibels != nullptr && driven == 0)
        for (unsigned long i = 1; i < frames; ++i)
            driven |= driveDecibels[i] != 0.0f ? 1 : 0;
    if (driven != 0)
        drive->process(output, frames, driveDecibels);
    SignalProcessing::tanh(output, output, frames);
    FilterStageParameters p;
    // The stage writes the modulated cutoff back.
    p.cutoff = writableParameterBuffer(K::FilterCutoff);
    p.resonance = parameterBuffer(K::FilterResonance);
    p.writeBack = false;
    // A note on a silent amplitude envelope starts the cutoff smoother at its own cutoff, as the
    // oscillators start at their phase 0, wherever the render calls begin.
    unsigned long from = 0;
    for (std::size_t r = 0; r <= restartFrames.size(); ++r)
    {
        const unsigned long to = r < restartFrames.size() ? std::min(restartFrames[r], frames) : frames;
        if (to > from)
            filterStage->processPart(output, from, to - from, channelOffset, p);
        if (r < restartFrames.size())
            filterStage->restartCutoff();
        from = std::max(from, to);
    }
}
