/*
 * Decodes MIDI messages into a list of held notes and per-channel controller values, and announces
 * each change through update hooks whose bodies are empty here. Note and pedal changes also set
 * notesChanged; process takes that flag up and runs checkNotesStateUpdate, so several messages
 * between two calls lead to one update. Keys struck while bypassed never enter the held list but
 * are marked in droppedNotes, so that their later releases are swallowed as well.
 */
#include "Instrument/MidiKernel.h"

#include <algorithm>

#include "Math/SignalProcessing.h"

namespace
{
// Controller value as -1..1 with 64 at the centre: 0 gives -1, 64 gives 0, 127 gives 1.
float bipolar(unsigned char v)
{
    // There are 64 steps below the centre and 63 above it, so each side has its own divisor to
    // reach exactly -1 and 1.
    return v < 64 ? static_cast<float>(v - 64) * 0.015625f : static_cast<float>(v - 64) / 63.0f;
}

// Controller value as 0..1.
float unipolar(unsigned char v)
{
    return static_cast<float>(static_cast<double>(v) / 127.0);
}

bool hasTopBit(unsigned char byte)
{
    return (byte & 0x80) != 0;
}
} // namespace

MidiKernel::MidiKernel()
{
    // heldNotes keeps the addresses of this kernel's own members, so the kernel must stay where it
    // was constructed.
    heldNotes.keyTrackingCurve = &keyTrackingCurve;
    heldNotes.valueCurve = &valueCurve;
}

MidiKernel::~MidiKernel() = default;

void MidiKernel::didAddNote(long long)
{
}
void MidiKernel::didRemoveNote(long long)
{
}
void MidiKernel::updateNoteOffVelocity()
{
}
void MidiKernel::updatePitchBendState()
{
}
void MidiKernel::updateChannelPitchBendState()
{
}
void MidiKernel::updateMPETimbreState()
{
}
void MidiKernel::updateChannelPressureState()
{
}
void MidiKernel::updateChannelExtraModulationState()
{
}
void MidiKernel::updateModWheelState()
{
}
void MidiKernel::updateXAxisState()
{
}
void MidiKernel::updateYAxisState()
{
}
void MidiKernel::checkNotesStateUpdate()
{
}
bool MidiKernel::acceptsMidi()
{
    return true;
}

// Does not touch the held list itself, which is why controller 120 calls releaseChannel first.
void MidiKernel::allSoundOff()
{
    clear();
    // Notes still held on other channels start afresh at the next render call.
    heldNotes.changed = true;
    notesChanged = true;
}

void MidiKernel::setup()
{
    if (!acceptsMidi())
        return;
    heldNotes.removeAll();
    // The marks for bypassed keys go too, unlike in midiPanic, where a key still down from bypass
    // keeps its mark and its release is still swallowed.
    droppedNotes.reset();
    notesChanged = true;
}

void MidiKernel::setBypassed(bool shouldBypass)
{
    // Affects later note-ons only: notes already held stay, and their note-offs are still handled.
    bypassed = shouldBypass;
}

void MidiKernel::midiPanic()
{
    if (!acceptsMidi())
        return;
    heldNotes.removeAll();
    notesChanged = true;
    clear();
}

void MidiKernel::handleMIDIEvent(const unsigned char* bytes, std::size_t length, long long noteTime, long long)
{
    if (!acceptsMidi() || bytes == nullptr || length < 1)
        return;
    const unsigned char status = bytes[0];
    // A message has to begin with its status byte; data without one is ignored. A status of 0x93
    // splits into type 0x90 and channel 3.
    if (status < 0x80)
        return;
    const int channel = status & 0x0F;

    switch (status & 0xF0)
    {
        case 0x80:
            if (length >= 3)
                handleNoteOff(channel, bytes[1], bytes[2], noteTime);
            break;
        case 0x90:
            if (length >= 3)
                handleNoteOn(channel, bytes[1], bytes[2], noteTime);
            break;
        case 0xB0:
            if (length >= 3)
                handleController(channel, bytes[1], bytes[2], noteTime);
            break;
        case 0xD0:
            if (length >= 2)
            {
                const auto p = static_cast<float>(static_cast<double>(bytes[1]) / 127.0);
                // Squaring makes light pressure finer: 64 gives about 0.25 instead of 0.5.
                pressures[channel] = p * p;
                updateChannelPressureState();
            }
            break;
        case 0xE0:
            if (length >= 3)
            {
                const unsigned char lsb = bytes[1];
                const unsigned char msb = bytes[2];
                if (channel != 0)
                {
                    // MPE member channels: 14 bits over +-48 semitones, 8192 at the centre.
                    const double position = (msb * 128.0 + lsb) / 16384.0;
                    // A high byte of 80 with a low byte of 0 is 10240 / 16384 = 0.625, which is
                    // +12 semitones. The top value 16383 stays just under +48.
                    channelPitchBends[channel] = static_cast<float>((position - 0.5) * 2.0 * 48.0);
                    updateChannelPitchBendState();
                }
                else
                {
                    // The master channel's wheel uses only its high byte.
                    pitchBend = bipolar(msb);
                    updatePitchBendState();
                }
            }
            break;
        default:
            // Polyphonic pressure, program change and system messages change nothing.
            break;
    }
}

// Tests and clears the mark in one step, so each bypassed strike swallows a single release.
bool MidiKernel::takeDroppedNote(int channel, unsigned char note)
{
    const auto bit = droppedBit(channel, note);
    if (!droppedNotes.test(bit))
        return false;
    droppedNotes.reset(bit);
    return true;
}

bool MidiKernel::isHeldOnChannel(int channel, unsigned char note) const
{
    for (const auto& held : heldNotes.notes)
        if (held.note == note && held.channel == static_cast<uint32_t>(channel))
            return true;
    return false;
}

void MidiKernel::handleNoteOff(int channel, unsigned char note, unsigned char velocity, long long noteTime)
{
    if (hasTopBit(note) || hasTopBit(velocity))
        return;
    // removeNote takes a note number without a channel, so the release of a dropped key must stop
    // here or it could end the same note struck on another channel.
    if (takeDroppedNote(channel, note))
        return;
    // Not forced, so a pedal that is down can keep the note sounding.
    heldNotes.removeNote(note, false);
    didRemoveNote(noteTime);
    notesChanged = true;
    noteOffVelocities[channel] = unipolar(velocity);
    updateNoteOffVelocity();
}

void MidiKernel::handleNoteOn(int channel, unsigned char note, unsigned char velocity, long long noteTime)
{
    // Every note-on starts its channel afresh, whatever its data bytes hold.
    extraModulations[channel] = 0.0f;
    updateChannelExtraModulationState();
    noteOffVelocities[channel] = 0.0f;
    updateNoteOffVelocity();
    // In relative mode the last controller 74 value becomes the zero point of the new note: after
    // 0.5, a later 0.75 gives (0.75 - 0.5) * 2 = 0.5.
    timbresAtNoteOn[channel] = lastTimbres[channel];
    if (mpeRelativeTimbre)
        timbres[channel] = 0.0f;
    updateMPETimbreState();

    if (hasTopBit(note) || hasTopBit(velocity))
        return;

    // MIDI treats a note-on with velocity 0 as a note-off. It carries no release velocity, so the
    // 0 set above stays.
    if (velocity == 0)
    {
        if (takeDroppedNote(channel, note))
            return;
        heldNotes.removeNote(note, false);
        didRemoveNote(noteTime);
    }
    else if (bypassed)
    {
        // A key struck again while held on its channel keeps its note, and its note-off still
        // ends it.
        if (!isHeldOnChannel(channel, note))
            droppedNotes.set(droppedBit(channel, note));
        // The held list has not changed, so notesChanged is left alone.
        return;
    }
    else
    {
        // A mark can survive from bypass if its note-off never came. Left in place, it would
        // swallow this note's release and the note would hang.
        droppedNotes.reset(droppedBit(channel, note));
        heldNotes.addNote(note, velocity, static_cast<uint32_t>(channel), 0);
        didAddNote(noteTime);
    }
    notesChanged = true;
}

void MidiKernel::releaseChannel(int channel, long long noteTime)
{
    bool released = false;
    for (std::size_t i = 0; i < heldNotes.notes.size();)
    {
        if (heldNotes.notes[i].channel != static_cast<uint32_t>(channel))
        {
            ++i;
            continue;
        }
        // Forced, so the pedal does not hold it; the entries after it move up to i.
        heldNotes.removeNote(heldNotes.notes[i].note, true);
        didRemoveNote(noteTime);
        released = true;
    }
    // A channel without notes leaves the flag as it was and causes no update.
    if (released)
        notesChanged = true;
}

// Timbre, extra modulation and the two axes keep their values.
void MidiKernel::resetControllers(int channel)
{
    if (channel == 0)
    {
        pitchBend = 0.0f;
        updatePitchBendState();
    }
    channelPitchBends[channel] = 0.0f;
    updateChannelPitchBendState();
    pressures[channel] = 0.0f;
    updateChannelPressureState();
    // Every channel moves the one mod wheel and the one pedal, so every channel resets them.
    modWheel = 0.0f;
    updateModWheelState();
    // Lifting the pedal can end notes that only it was holding, so the note state has to be
    // updated.
    if (heldNotes.sustain)
    {
        heldNotes.setSustainState(false);
        notesChanged = true;
    }
}

void MidiKernel::handleController(int channel, unsigned char controller, unsigned char value, long long noteTime)
{
    switch (controller)
    {
        case 1:
            modWheel = unipolar(value);
            updateModWheelState();
            break;
        case 64:
            // 64 / 127 is about 0.504 and counts as down; 63 / 127 is about 0.496 and counts as
            // up.
            heldNotes.setSustainState(unipolar(value) > 0.5f);
            notesChanged = true;
            break;
        case 74:
        {
            const float u = unipolar(value);
            lastTimbres[channel] = u;
            timbres[channel] = mpeRelativeTimbre ? std::clamp((u - timbresAtNoteOn[channel]) * 2.0f, -1.0f, 1.0f)
                                                 : std::clamp(u, 0.0f, 1.0f);
            updateMPETimbreState();
            break;
        }
        case 75:
            // Dropped on a channel without held notes.
            if (heldNotes.hasNotesForChannel(static_cast<uint32_t>(channel)))
            {
                extraModulations[channel] = bipolar(value);
                updateChannelExtraModulationState();
            }
            break;
        case 113:
            xAxis = bipolar(value);
            updateXAxisState();
            break;
        case 114:
            yAxis = bipolar(value);
            updateYAxisState();
            break;
        // The channel mode messages a host sends as its panic; their value is not read.
        case 120:
            releaseChannel(channel, noteTime);
            allSoundOff();
            break;
        case 121:
            resetControllers(channel);
            break;
        case 123:
            releaseChannel(channel, noteTime);
            break;
        default:
            break;
    }
}

void MidiKernel::process(unsigned long frames, unsigned long offset, long third)
{
    DSPKernel::process(frames, offset, third);

    if (outputs != nullptr)
    {
        // The smaller of the two counts keeps the index within the buffer list.
        const int count = std::min(channels, BufferList::maximumChannels);
        for (int i = 0; i < count; ++i)
        {
            if (float* channel = (*outputs)[i])
                SignalProcessing::clear(channel + offset, frames);
        }
    }

    // With a positive `third`, or while MIDI is not accepted, the flag stays set and a later call
    // picks the change up.
    if (third <= 0 && acceptsMidi() && notesChanged)
    {
        // The note state is updated first, then the per-channel values, which are announced again
        // although no controller may have moved.
        checkNotesStateUpdate();
        updateChannelPitchBendState();
        updateChannelPressureState();
        updateMPETimbreState();
        notesChanged = false;
    }
}
