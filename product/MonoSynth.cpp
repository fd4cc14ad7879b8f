/*
 * Turns a voice's pending notes into per-sample gate, velocity, trigger and pitch signals for one
 * render call. preProcessNotesBuffer walks the notes in time order, renders the pitch up to each
 * note before changing the ramp's target, and collects gate and velocity as events that are
 * written out at the end. Expression is copied per MIDI channel from each note's start onwards,
 * reading each channel's ramps once per call. holdNoteBuffers is the shorter path for a voice that
 * does not compute: it leaves pitch and pending notes untouched.
 */
#include "MonoSynth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Math/SignalProcessing.h"

ValueBuffer::ValueBuffer() : buffer(kMaxBlockFrames, 0.0f) {}

// Each event overwrites everything from its time to the end, so events must come in ascending
// time. With n = 8, a held 0 and events 1 at 2 and 0 at 5, the result is 0 0 1 1 1 0 0 0.
void ValueBuffer::fill(const std::vector<ValueEvent>& events, unsigned long n)
{
    n = std::min(n, kMaxBlockFrames);
    SignalProcessing::fill(buffer.data(), value, n);
    for (const ValueEvent& event : events)
    {
        if (event.time < n)
            SignalProcessing::fill(buffer.data() + event.time, event.value, n - static_cast<unsigned long>(event.time));
        // Updated even for an event at or beyond n, which writes no samples but still sets the
        // value the next call starts from.
        value = event.value;
    }
}

void ValueBuffer::fill(unsigned long n)
{
    SignalProcessing::fill(buffer.data(), value, std::min(n, kMaxBlockFrames));
}

void ValueBuffer::clear()
{
    value = 0.0f;
    SignalProcessing::clear(buffer.data(), kMaxBlockFrames);
}

NoteBuffers::NoteBuffers()
    : gate(new ValueBuffer()), velocity(new ValueBuffer()), pitch(new float[kMaxBlockFrames]()),
      trigger(new float[kMaxBlockFrames]())
{
}

NoteBuffers::~NoteBuffers()
{
    delete gate;
    delete velocity;
    delete[] pitch;
    delete[] trigger;
}

MonoSynth::MonoSynth()
    : mpePitchBendBuffer(kMaxBlockFrames, 0.0f), pressureBuffer(kMaxBlockFrames, 0.0f),
      timbreBuffer(kMaxBlockFrames, 0.0f), noteBuffers(new NoteBuffers()), noteRamper(new ParameterRamper())
{
    currentNote.note = 60;
    currentNote.velocity = 0;
    pendingNotes.reserve(eventCapacity);
    gateEvents.reserve(eventCapacity);
    velocityEvents.reserve(eventCapacity);
}

// Frees only the two objects the constructor made; pointers set from outside, such as mpeBuffers
// and glideBuffer, are left alone.
MonoSynth::~MonoSynth()
{
    delete noteBuffers;
    delete noteRamper;
}

void MonoSynth::init(int newChannels, double newSampleRate)
{
    ProcessBlock::init(newChannels, newSampleRate);
}

void MonoSynth::initBuffers(unsigned long index, ParameterBufferList* buffers)
{
    voiceIndex = index;
    parameterBuffers = buffers;
}

// channelsRead holds one bit per channel, so channel 3 is bit 8. A second read in the same call
// returns early, because asking the getters again would step the ramps twice. Callers must check
// mpeBuffers, reset channelsRead once per call and pass the full frame count, since the pointers
// kept here serve the whole call.
void MonoSynth::readExpression(int ch, unsigned long frames)
{
    const auto c = static_cast<unsigned long>(std::clamp(ch, 0, MPEBuffers::channelCount - 1));
    const uint32_t bit = 1u << c;
    if ((channelsRead & bit) != 0)
        return;
    channelsRead |= bit;
    // The getters hand out each ramper's own buffer, which stays as it is until that ramper is
    // stepped again: in the next render call, since only this voice reads them.
    callPressure[c] = mpeBuffers->getPressure(c, frames);
    callTimbre[c] = mpeBuffers->getTimbre(c, frames);
    callPitchBend[c] = mpeBuffers->getPitchBendPosition(c, frames);
}

void MonoSynth::copyExpression(int ch, unsigned long from, unsigned long frames)
{
    // Also keeps the unsigned subtraction below from wrapping around.
    if (from >= frames)
        return;
    readExpression(ch, frames);
    const auto c = static_cast<std::size_t>(std::clamp(ch, 0, MPEBuffers::channelCount - 1));
    const std::size_t bytes = (frames - from) * sizeof(float);
    // Source and destination use the same offset, so the ramps stay aligned with the call's time.
    // For 64 frames and a note at 40, samples 40 to 63 are replaced and earlier ones keep the
    // previous channel's expression.
    std::memcpy(pressureBuffer.data() + from, callPressure[c] + from, bytes);
    std::memcpy(timbreBuffer.data() + from, callTimbre[c] + from, bytes);
    std::memcpy(mpePitchBendBuffer.data() + from, callPitchBend[c] + from, bytes);
}

void MonoSynth::holdNoteBuffers(unsigned long frames)
{
    frames = std::min(frames, kMaxBlockFrames);
    noteBuffers->gate->fill(frames);
    noteBuffers->velocity->fill(frames);
    if (mpeBuffers != nullptr)
    {
        channelsRead = 0;
        copyExpression(channel, 0, frames);
    }
}

// pendingNotes must be in time order: the loop stops at the first note beyond this call, and the
// segment length start - previous is unsigned.
void MonoSynth::preProcessNotesBuffer(unsigned long frames)
{
    frames = std::min(frames, kMaxBlockFrames);
    channelsRead = 0;

    // 1. Expression of the voice's channel for the whole call.
    if (mpeBuffers != nullptr)
        copyExpression(channel, 0, frames);

    gateEvents.clear();
    velocityEvents.clear();

    // 2. Nothing new: the pitch follows its ramp, gate and velocity hold.
    if (pendingNotes.empty())
    {
        computePitchBuffer(frames, 0);
        noteBuffers->gate->fill(gateEvents, frames);
        noteBuffers->velocity->fill(velocityEvents, frames);
        return;
    }

    // 3. The pending notes of this call, in order.
    unsigned long previous = 0;
    std::size_t taken = 0;
    for (; taken < pendingNotes.size(); ++taken)
    {
        Note& note = pendingNotes[taken];
        // A negative time counts as the start of the call.
        const auto t = static_cast<uint64_t>(std::max<int64_t>(note.time, 0));
        // A note at or after the end of this call waits for the next one, and so do the notes
        // after it: all of them move one call closer.
        if (t >= frames)
        {
            // With 64 frames, notes at 70 and 100 move to 6 and 36.
            for (std::size_t k = taken; k < pendingNotes.size(); ++k)
                pendingNotes[k].time = std::max<int64_t>(pendingNotes[k].time - static_cast<int64_t>(frames), 0);
            break;
        }
        const auto start = static_cast<unsigned long>(t);
        // Velocity 0 marks a note-off, which keeps the last velocity so that the release does not
        // drop in level.
        const float v = note.velocity != 0 ? static_cast<float>(note.velocity) / 127.0f : lastVelocity;

        if (mpeBuffers != nullptr)
            copyExpression(static_cast<int>(note.channel), start, frames);

        gateEvents.push_back({note.velocity != 0 ? 1.0f : 0.0f, t});
        velocityEvents.push_back({v, t});

        // A note-on with the identifier triggered last still sets gate, velocity and pitch, but
        // starts no new trigger.
        if (note.velocity != 0 && note.identifier != lastTriggeredIdentifier)
        {
            noteBuffers->trigger[start] = 1.0f;
            lastTriggeredIdentifier = note.identifier;
        }

        // Must precede the target change below, or the samples before this note would already move
        // towards its pitch.
        computePitchBuffer(start - previous, previous);

        const auto number = static_cast<float>(note.note);
        if (note.velocity != 0 && !notePlayed)
        {
            // The first note of the voice's life starts at its own pitch.
            notePlayed = true;
            noteRamper->setTarget(number);
            // Applies the target with no ramp time; otherwise the next computePitchBuffer would
            // prepare it with the Glide time.
            noteRamper->prepare(0);
        }
        else if (number != noteRamper->target.load(std::memory_order_relaxed))
        {
            // Note-offs come here too: what counts is whether the note number differs from the
            // current target.
            noteRamper->setTarget(number);
        }

        lastVelocity = v;
        previous = start;
    }
    // Removes just the notes played; postponed ones move to the front with their shortened times.
    pendingNotes.erase(pendingNotes.begin(), pendingNotes.begin() + static_cast<std::ptrdiff_t>(taken));

    // 4. The rest of the call.
    if (previous < frames)
        computePitchBuffer(frames - previous, previous);

    // 5. Gate and velocity.
    noteBuffers->gate->fill(gateEvents, frames);
    noteBuffers->velocity->fill(velocityEvents, frames);
}

void MonoSynth::computePitchBuffer(unsigned long n, unsigned long offset)
{
    if (n == 0 || offset >= kMaxBlockFrames)
        return;
    n = std::min(n, kMaxBlockFrames - offset);

    unsigned long glideLength = 0;
    if (glideBuffer != nullptr)
    {
        // Glide is in milliseconds, read from the first sample of the call: 250 ms at 48000 Hz
        // gives 12000 samples. Without a buffer, or at zero or less, the length stays 0 and the
        // pitch jumps.
        const double samples = std::trunc(static_cast<double>(glideBuffer[0]) * sampleRate * 0.001);
        if (samples > 0.0)
            glideLength = static_cast<unsigned long>(std::min(samples, 1.0e12));
    }
    noteRamper->prepare(glideLength);

    bool changed = false;
    const float* ramp = noteRamper->getAndStep(n, changed);
    // The ramp starts at index 0 for this segment while bend and pitch are indexed from the start
    // of the call. A ramp value of 60 with a bend of 0.5 gives 60.5.
    SignalProcessing::add(ramp, mpePitchBendBuffer.data() + offset, noteBuffers->pitch + offset, n);
}
