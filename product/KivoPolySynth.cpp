#include "KivoPolySynth.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "KivoParameterList.h"
#include "Math/SignalProcessing.h"
#include "ProcessBlock/BufferChecks.h"

namespace
{
using K = KivoParameterList;

// FM frequencies below this keep the FM oscillator's phases, and so its output, finite.
constexpr float maximumSilentFmFrequency = 1.0e30f;

// Note number to Hz, 8.1758 x 2^(n / 12) (notes and out may be one buffer).
// Hz of the notes (plus offsets, when given).
void notesToHertz(const float* notes, const float* offsets, float* out, unsigned long n)
{
    SignalProcessing::add_mul_s_exp_mul_s(notes, offsets, 0.0577622652053833f, 8.175799369812012f, out, n);
}

// Every one of the buffers repeats its first sample bit for bit over n (>= 1) samples, as
// BufferChecks::repeatsFirst of each, in one pass over all of them.
template <std::size_t count>
bool allRepeatFirst(const float* const (&x)[count], unsigned long n)
{
    uint32_t first[count];
    for (std::size_t k = 0; k < count; ++k)
    {
        first[k] = BufferChecks::bitsOf(x[k][0]);
        if (BufferChecks::bitsOf(x[k][n - 1]) != first[k])
            return false; // the usual answer for a moving signal, without the scan
    }
    return BufferChecks::bitDifferencesOfEach(x, first, count, n) == 0;
}

} // namespace

KivoPolySynth::KivoPolySynth(unsigned long count, ParameterBufferList* buffers)
    : PolySynth<KivoMonoSynth>(count, buffers),
      vibrato(std::make_unique<VarnikDSP::Oscillator>(VarnikDSP::Oscillator::cosine, VarnikDSP::Oscillator::none,
                                                      false)),
      vibratoBuffer(kMaxBlockFrames, 0.0f), voiceCaches(voices.size()),
      unisonBase1(kMaxBlockFrames, 0.0f), unisonBase2(kMaxBlockFrames, 0.0f), unisonBaseFm(kMaxBlockFrames, 0.0f)
{
}

KivoPolySynth::~KivoPolySynth() = default;

void KivoPolySynth::init(int newChannels, double newSampleRate)
{
    PolySynth<KivoMonoSynth>::init(newChannels, newSampleRate);
    vibrato->init(1, newSampleRate);
}

void KivoPolySynth::clear()
{
    PolySynth<KivoMonoSynth>::clear();
    vibrato->clear();
}

void KivoPolySynth::processContext(MusicalContextStruct context, TransportStateStruct transport, unsigned long offset)
{
    PolySynth<KivoMonoSynth>::processContext(context, transport, offset);
}

void KivoPolySynth::preProcess(unsigned long frames)
{
    frames = std::min(frames, kMaxBlockFrames);
    if (frames == 0)
        return;

    // 1, 2. Mod wheel (20 ms ramps) and pitch bend (45 ms, scaled to semitones).
    rampModWheel(frames);
    rampPitchBend(frames);

    // 3. Vibrato.
    VarnikDSP::OscillatorParameters vibratoParameters;
    vibratoParameters.frequencyBuffer = (*parameterBuffers)[K::VibratoSpeed];
    vibratoParameters.useFrequencyBuffer = vibratoParameters.frequencyBuffer != nullptr;
    vibrato->process(vibratoBuffer.data(), frames, 0, vibratoParameters);

    // 4. Master detune joins the bend.
    if (const float* detune = (*parameterBuffers)[K::MasterDetune])
        SignalProcessing::add(pitchBendBuffer.data(), detune, pitchBendBuffer.data(), frames);

    // 5. Glide.
    glideBuffer = (*parameterBuffers)[K::Glide];

    // 6. Computing flags, note buffers and pitch.
    prepareVoices(frames);

    // 7. Routings and signals of every voice.
    for (auto& voice : voices)
        routeAndShape(*voice, frames);
}

void KivoPolySynth::scaleVelocity(const float* velocity, float levelPercent, float* out, unsigned long n,
                                  ScaledVelocity& cache)
{
    // A note's velocity holds over most calls: one sample then gives them all, and equal inputs
    // give the value of an earlier call.
    const uint32_t velocityBits = BufferChecks::bitsOf(velocity[0]);
    const uint32_t levelBits = BufferChecks::bitsOf(levelPercent);
    const bool steady = BufferChecks::repeatsFirst(velocity, n);
    if (steady && !recomputeEveryCall && cache.valid && cache.velocity == velocityBits && cache.level == levelBits)
    {
        std::fill_n(out, n, cache.value);
        return;
    }
    const unsigned long count = steady ? 1 : n;
    const auto x = static_cast<float>(127.0 - 1.27 * static_cast<double>(levelPercent));
    SignalProcessing::mul_s_add_s(velocity, 127.0f - x, x, out, count);
    SignalProcessing::mul_s(out, 1.0f / 127.0f, out, count);
    if (steady)
    {
        std::fill_n(out + 1, n - 1, out[0]);
        cache.valid = true;
        cache.velocity = velocityBits;
        cache.level = levelBits;
        cache.value = out[0];
    }
}

int KivoPolySynth::cutoffPosition(const ModulationDestinationGroup& list)
{
    if (recomputeEveryCall || &list != cutoffList || list.entries.size() != cutoffListSize)
    {
        cutoffList = &list;
        cutoffListSize = list.entries.size();
        cutoffListPosition = list.positionOf("FilterCutoff");
    }
    return cutoffListPosition;
}

void KivoPolySynth::routeAndShape(KivoMonoSynth& voice, unsigned long frames)
{
    VoiceCache& cache = voiceCaches[voice.voiceIndex < voiceCaches.size() ? voice.voiceIndex : 0];
    float* silent = voice.silentBuffer.data();
    auto buffer = [&](unsigned long index) { return voice.parameterBuffer(index); };
    auto bufferOrSilent = [&](unsigned long index) {
        float* b = voice.parameterBuffer(index);
        return b != nullptr ? b : silent;
    };
    auto adsr = [&](unsigned long attack, unsigned long decay, unsigned long sustain, unsigned long release) {
        VarnikDSP::ADSR::ADSRParameters p;
        p.attackBuffer = buffer(attack);
        p.useAttackBuffer = p.attackBuffer != nullptr;
        p.decayBuffer = buffer(decay);
        p.useDecayBuffer = p.decayBuffer != nullptr;
        p.sustainBuffer = buffer(sustain);
        p.useSustainBuffer = p.sustainBuffer != nullptr;
        p.releaseBuffer = buffer(release);
        p.useReleaseBuffer = p.releaseBuffer != nullptr;
        return p;
    };
    ModulationDestinationGroup* lfoList = voice.destinationGroups[KivoMonoSynth::LfoDestinationGroup].get();
    ModulationDestinationGroup* envelopeList = voice.destinationGroups[KivoMonoSynth::EnvelopeDestinationGroup].get();
    ModulationDestinationGroup* controllerList =
        voice.destinationGroups[KivoMonoSynth::ControllerDestinationGroup].get();
    float* scratch = voice.mixBuffer.data();
    auto route = [&](ModulationNode& node, unsigned long amountIndex, float* source, ModulationDestinationGroup* list,
                     bool bipolarSource) {
        // A routing set to no destination changes nothing, whatever its amount.
        if (!ModulationHelper::hasDestination(node, list))
            return;
        node.amount = buffer(amountIndex);
        ModulationHelper::processDestinations(node, frames, source, scratch, list, bipolarSource, 1.0f);
    };

    float* gate = voice.noteBuffers->gate->buffer.data();
    float* velocity = voice.noteBuffers->velocity->buffer.data();
    float* trigger = voice.noteBuffers->trigger;
    float* pitch = voice.noteBuffers->pitch;

    // a.
    voice.vibratoBuffer = vibratoBuffer.data();
    voice.modWheelBuffer = modWheelBuffer;

    // b. Controller routings.
    route(voice.modWheelRoute1, K::ModWheelAmount1, modWheelBuffer, controllerList, true);
    route(voice.slideRoute1, K::SlideAmount1, voice.timbreBuffer.data(), controllerList, false);
    route(voice.pressureRoute1, K::PressureAmount1, voice.pressureBuffer.data(), controllerList, false);
    route(voice.modWheelRoute2, K::ModWheelAmount2, modWheelBuffer, controllerList, true);
    route(voice.slideRoute2, K::SlideAmount2, voice.timbreBuffer.data(), controllerList, false);
    route(voice.pressureRoute2, K::PressureAmount2, voice.pressureBuffer.data(), controllerList, false);

    // c. Velocity for the modulation and filter envelopes.
    scaleVelocity(velocity, voice.velocityEnvelopeLevel, voice.envelopeVelocityBuffer.data(), frames,
                  cache.envelopeVelocity);

    // j, m. Velocity for the amplitude envelope and the envelope, first: where a note meets it at 0
    // the voice restarts, and so do the other envelopes.
    voice.restartFrames.clear();
    voice.envelopeRestarts.clear();
    if (voice.mustCompute)
    {
        scaleVelocity(velocity, voice.velocityAmpLevel, voice.ampVelocityBuffer.data(), frames, cache.ampVelocity);
        voice.ampEnvelope->process(voice.ampEnvelopeBuffer.data(), frames, gate, voice.ampVelocityBuffer.data(),
                                   trigger, adsr(K::AmpAttack, K::AmpDecay, K::AmpSustain, K::AmpRelease));
        voice.findRestarts(frames);
    }

    // d. Modulation envelope.
    const auto envelopeTimes = adsr(K::EnvelopeAttack, K::EnvelopeDecay, K::EnvelopeSustain, K::EnvelopeRelease);
    const VarnikDSP::ADSR& modEnvelope = *voice.modEnvelope;
    if (!voice.mustCompute && modEnvelope.state == VarnikDSP::ADSR::Release && modEnvelope.level == 0.0f &&
        !modEnvelope.gateWasOpen)
    {
        // An idle voice's gate stays closed for the whole call: the envelope would rest at 0.
        SignalProcessing::clear(voice.modEnvelopeBuffer.data(), frames);
    }
    else
    {
        voice.modEnvelope->processRestarting(voice.modEnvelopeBuffer.data(), frames, gate,
                                             voice.envelopeVelocityBuffer.data(), trigger, envelopeTimes,
                                             voice.envelopeRestarts);
    }

    // e. Envelope routings.
    route(voice.envelopeRoute1, K::EnvelopeAmount1, voice.modEnvelopeBuffer.data(), envelopeList, false);
    route(voice.envelopeRoute2, K::EnvelopeAmount2, voice.modEnvelopeBuffer.data(), envelopeList, false);

    // f. LFO.
    Lfo::LfoParameters lfoParameters;
    lfoParameters.syncRate = buffer(K::LfoSyncRate);
    lfoParameters.rate = buffer(K::LfoFreeRate);
    lfoParameters.offset = buffer(K::LfoSyncOffset);
    voice.lfo->process(voice.lfoBuffer.data(), frames, 0, lfoParameters, trigger);

    // g. LFO routings.
    route(voice.lfoRoute1, K::LfoAmount1, voice.lfoBuffer.data(), lfoList, false);
    route(voice.lfoRoute2, K::LfoAmount2, voice.lfoBuffer.data(), lfoList, false);

    // h. A silent voice stops here.
    if (voice.mustCompute)
    {
        // i. Vibrato: at most one semitone.
        if (const float* amount = buffer(K::VibratoAmount))
            SignalProcessing::mul_add(vibratoBuffer.data(), amount, pitch, pitch, frames);

        // k. Member gains of oscillator 1, in member order.
        voice.oscillator1Gains[0] = buffer(K::Osc1TriangleGain);
        voice.oscillator1Gains[1] = buffer(K::Osc1SawtoothGain);
        voice.oscillator1Gains[2] = buffer(K::Osc1SquareGain);
        voice.oscillator1Gains[3] = buffer(K::Osc1NoiseGain);

        // l. Filter envelope: the amount of the envelope routing that targets the cutoff.
        float* envelopeAmount = silent;
        if (voice.destinationsLinked)
        {
            const int cutoff = cutoffPosition(*envelopeList);
            if (voice.envelopeRoute2.destinationIndex == cutoff)
                envelopeAmount = bufferOrSilent(K::EnvelopeAmount2);
            else if (voice.envelopeRoute1.destinationIndex == cutoff)
                envelopeAmount = bufferOrSilent(K::EnvelopeAmount1);
        }
        FilterEnvelopeParameters filterEnvelope;
        filterEnvelope.amount = envelopeAmount;
        filterEnvelope.keyTracking = bufferOrSilent(K::FilterKeyboard);
        filterEnvelope.adsr = envelopeTimes;
        voice.filterStage->preProcessEnvelope(pitch, voice.envelopeVelocityBuffer.data(), gate, trigger, frames,
                                              filterEnvelope, nullptr, &voice.envelopeRestarts);

        // n. Unison pitches and FM.
        computeUnison(voice, cache.unison, frames);
    }
    else
    {
        // A resting voice's filter grid and noise keep time for the next note.
        voice.filterStage->filter.skip(frames);
        voice.oscillator1->skipNoise(frames);
    }

    // o.
    lfoMeterValue = voice.lfoBuffer[0];
}

void KivoPolySynth::computeUnison(KivoMonoSynth& voice, UnisonPitches& cache, unsigned long frames)
{
    float* silent = voice.silentBuffer.data();
    auto bufferOrSilent = [&](unsigned long index) {
        float* b = voice.parameterBuffer(index);
        return b != nullptr ? b : silent;
    };
    const float* pitch = voice.noteBuffers->pitch;
    const float* detune = bufferOrSilent(K::UnisonDetune);
    const float* octave1 = bufferOrSilent(K::Osc1Octave);
    const float* fine1 = bufferOrSilent(K::Osc1Fine);
    const float* octave2 = bufferOrSilent(K::Osc2Octave);
    const float* fine2 = bufferOrSilent(K::Osc2Fine);
    const float* fmOctave = bufferOrSilent(K::FmOctave);
    const float* fmAmount = bufferOrSilent(K::FmAmount);
    float* detuned = voice.detuneBuffer.data();
    float* fmPitch = voice.fmPitchBuffer.data();

    // The FM oscillator restarts where the voice's oscillators do: each copy runs in segments
    // between the restart frames, its phase back at 0 at each.
    float* fmPosition = voice.parameterBuffer(K::FmWaveform);
    auto runFm = [&](unsigned long k, bool silent) {
        const auto& restarts = voice.restartFrames;
        unsigned long from = 0;
        for (std::size_t r = 0; r <= restarts.size(); ++r)
        {
            const unsigned long to = r < restarts.size() ? std::min(restarts[r], frames) : frames;
            if (to > from)
            {
                VarnikDSP::MultitimbralOscillatorParameters fm;
                fm.oscillator.frequencyBuffer = fmPitch + from;
                fm.oscillator.useFrequencyBuffer = true;
                fm.positionBuffer = fmPosition != nullptr ? fmPosition + from : nullptr;
                if (silent)
                    voice.fmOscillator->advance(to - from, k, fm);
                else
                    voice.fmOscillator->process(voice.fmBuffers[k] + from, to - from, k, fm);
            }
            if (r < restarts.size())
                voice.fmOscillator->phasor.resync(k);
            from = std::max(from, to);
        }
    };

    const unsigned long copies = std::clamp(voice.unisonVoiceCount, 1ul, KivoMonoSynth::maximumUnisonVoices);
    // An FM amount of 0 throughout makes every copy's FM output 0 (its frequencies are finite, so
    // its waveforms are): the FM oscillator then only moves its phases on.
    voice.fmSilent = BufferChecks::allZero(fmAmount, frames);

    // A held note without glide, bends or pitch modulation: every input repeats over the call, and
    // so does every result of the sample-by-sample arithmetic below. It then runs on one sample.
    // (A single copy has no detune: the pitch stands in for it.)
    const float* const held[] = {pitch, fmOctave, copies < 2 ? pitch : detune, octave1, fine1, octave2, fine2};
    const bool steady = allRepeatFirst(held, frames);
    const unsigned long count = steady ? 1 : frames;
    auto fillRest = [&](float* out) {
        if (steady)
            SignalProcessing::fill(out + 1, out[0], frames - 1);
    };

    // The notes of every copy before its detune, (octave x 12 + pitch) + fine, once for all copies.
    float* base1 = unisonBase1.data();
    float* base2 = unisonBase2.data();
    float* baseFm = unisonBaseFm.data();
    bool basesDone = false;
    auto computeBases = [&] {
        SignalProcessing::mul_s_add_add(octave1, 12.0f, pitch, fine1, base1, count);
        SignalProcessing::mul_s_add_add(octave2, 12.0f, pitch, fine2, base2, count);
        SignalProcessing::mul_s_add(fmOctave, 12.0f, pitch, baseFm, count);
        basesDone = true;
    };
    // Hz of copy k from its base: the base plus, from copy 1 on, the detune.
    auto copyToHertz = [&](const float* base, unsigned long k, float* out) {
        notesToHertz(base, k >= 1 ? detuned : nullptr, out, count);
        fillRest(out);
    };

    // Copy k >= 1 sits at +-spread / ((k + 1) / 2): +0.5, -0.5, +0.25, -0.25, +1/6, -1/6.
    auto computeCopy = [&](unsigned long k) {
        if (!basesDone)
            computeBases();
        if (k >= 1)
        {
            const unsigned long q = (k + 1) / 2;
            float offset = voice.unisonSpread / static_cast<float>(q);
            if (k % 2 == 0)
                offset = -offset;
            SignalProcessing::mul_s(detune, offset, detuned, count);
            fillRest(detuned);
        }

        if (k == 0 || voice.unisonTarget != 2)
            copyToHertz(base1, k, voice.oscillator1Pitches[k]);
        if (k == 0 || voice.unisonTarget != 1)
            copyToHertz(base2, k, voice.oscillator2Pitches[k]);
        copyToHertz(baseFm, k, fmPitch);
    };

    // The FM of copy k from fmPitchBuffer.
    auto runCopyFm = [&](unsigned long k) {
        const bool finite = steady ? fmPitch[0] < maximumSilentFmFrequency
                                   : BufferChecks::allBelow(fmPitch, frames, maximumSilentFmFrequency);
        if (voice.fmSilent && finite)
        {
            runFm(k, true);
            SignalProcessing::clear(voice.fmBuffers[k], frames);
            return;
        }
        if (voice.fmSilent)
        {
            // Frequencies too high for finite phases: the copies computed so far get zeros as
            // their FM, and from this copy on the FM is computed in full.
            voice.fmSilent = false;
        }
        runFm(k, false);
        SignalProcessing::mul(voice.fmBuffers[k], fmAmount, voice.fmBuffers[k], frames);
    };

    // Steady inputs equal to those of an earlier call give that call's pitches again.
    bool reuse = false;
    if (steady)
    {
        const uint32_t inputs[8] = {BufferChecks::bitsOf(pitch[0]),  BufferChecks::bitsOf(detune[0]),
                                    BufferChecks::bitsOf(octave1[0]), BufferChecks::bitsOf(fine1[0]),
                                    BufferChecks::bitsOf(octave2[0]), BufferChecks::bitsOf(fine2[0]),
                                    BufferChecks::bitsOf(fmOctave[0]), BufferChecks::bitsOf(voice.unisonSpread)};
        reuse = !recomputeEveryCall && cache.valid && cache.copies == copies && cache.target == voice.unisonTarget
                && std::equal(inputs, inputs + 8, cache.inputs);
        if (!reuse)
        {
            std::copy(inputs, inputs + 8, cache.inputs);
            cache.copies = copies;
            cache.target = voice.unisonTarget;
        }
        // Valid again once every copy has been computed below.
        cache.valid = reuse;
    }

    for (unsigned long k = 0; k < copies; ++k)
    {
        if (reuse)
        {
            if (k == 0 || voice.unisonTarget != 2)
                std::fill_n(voice.oscillator1Pitches[k], frames, cache.oscillator1[k]);
            if (k == 0 || voice.unisonTarget != 1)
                std::fill_n(voice.oscillator2Pitches[k], frames, cache.oscillator2[k]);
            std::fill_n(fmPitch, frames, cache.fm[k]);
        }
        else
        {
            computeCopy(k);
            if (steady)
            {
                cache.oscillator1[k] = voice.oscillator1Pitches[k][0];
                cache.oscillator2[k] = voice.oscillator2Pitches[k][0];
                cache.fm[k] = fmPitch[0];
            }
        }
        runCopyFm(k);
    }
    if (steady && copies >= 2)
    {
        if (reuse)
            std::fill_n(detuned, frames, cache.detune);
        else
            cache.detune = detuned[0];
    }
    if (steady)
        cache.valid = true;
}
