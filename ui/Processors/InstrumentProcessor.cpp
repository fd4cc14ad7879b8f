/*
 * Connects the base processor's rendering to the instrument kernel and passes the played MIDI on
 * to the on-screen keyboard. For each stretch between note events the base class first calls
 * handleMidiMessages, then process one or more times. Messages go to the kernel, then to the
 * lock-free mirror, and last to the delegate if its lock is free at that moment. The delegate
 * pointer is shared between threads and is read and changed under delegateLock.
 */
#include "Processors/InstrumentProcessor.h"

#include <algorithm>

InstrumentProcessor::InstrumentProcessor(InstrumentDSPKernel* dspKernel, std::string code, PresetManager* library,
                                         const juce::AudioProcessor::BusesProperties& buses, WebServiceSettings service)
    : PluginProcessor(dspKernel, std::move(code), library, buses, std::move(service)),
      bufferList(new BufferList()),
      instrumentKernel(dspKernel)
{
}

// This body runs before the base destructor, which deletes the kernel; the buffer list belongs to
// this class. Taking the lock waits for any delegate calls still under way.
InstrumentProcessor::~InstrumentProcessor()
{
    {
        std::lock_guard<std::mutex> lock(delegateLock);
        keyboardDelegate = nullptr;
    }
    delete bufferList;
    bufferList = nullptr;
}

void InstrumentProcessor::setKeyboardDelegate(InstrumentProcessorDelegate* delegate)
{
    // Delegate calls are made with this lock held, so once this returns the previous strip gets no
    // more of them and may be destroyed.
    std::lock_guard<std::mutex> lock(delegateLock);
    keyboardDelegate = delegate;
}

void InstrumentProcessor::process(juce::AudioBuffer<float>& buffer, unsigned long frames, unsigned long offset)
{
    // The main output bus comes first in the host's buffer (there is no input bus).
    const auto* bus = getBus(false, 0);
    const int busChannels = bus != nullptr ? bus->getNumberOfChannels() : 0;
    // The smallest count wins: a mono bus in a two-channel buffer fills slot 0 alone.
    const int channels = std::min({busChannels, buffer.getNumChannels(), BufferList::maximumChannels});
    // Slots beyond the channel count are set to null, so no pointer from an earlier block remains.
    // The pointers start at frame 0, as the offset goes to the kernel separately.
    for (int i = 0; i < BufferList::maximumChannels; ++i)
        (*bufferList)[i] = i < channels ? buffer.getWritePointer(i) : nullptr;
    instrumentKernel->setBuffers(bufferList);
    instrumentKernel->process(frames, offset, 0);
}

void InstrumentProcessor::handleMidiMessages(const std::vector<juce::MidiMessage>& messages)
{
    PluginProcessor::handleMidiMessages(messages);

    // The mirror is updated before the lock is tried, so a busy lock costs it no note. A note-on
    // with velocity 0 counts as a note-off in both loops.
    for (const auto& message : messages)
    {
        if (message.isNoteOn(false))
            keyboardMirror.noteOn(message.getNoteNumber(), false);
        else if (message.isNoteOff(true))
            keyboardMirror.noteOff(message.getNoteNumber(), false);
        else if (message.isPitchWheel() && message.getChannel() == 1)
            keyboardMirror.pitchWheel(static_cast<float>(message.getPitchWheelValue()) / 16383.0f);
        else if (message.isControllerOfType(1) && message.getChannel() == 1)
            keyboardMirror.modWheel(static_cast<float>(message.getControllerValue()) / 127.0f);
    }

    // The audio thread must not wait here. If another thread holds the lock, this batch skips the
    // delegate.
    std::unique_lock<std::mutex> lock(delegateLock, std::try_to_lock);
    if (!lock.owns_lock() || keyboardDelegate == nullptr)
        return;

    // The delegate and the axis hooks run with the lock held; they must not call
    // setKeyboardDelegate or midiPanic, which take the same non-recursive mutex.
    for (const auto& message : messages)
    {
        if (message.isNoteOn(false))
        {
            keyboardDelegate->noteOnMIDI(message.getNoteNumber(), false);
        }
        else if (message.isNoteOff(true))
        {
            keyboardDelegate->noteOffMIDI(message.getNoteNumber(), false);
        }
        else if (message.isPitchWheel() && message.getChannel() == 1)
        {
            keyboardDelegate->pitchWheelMIDI(static_cast<float>(message.getPitchWheelValue()) / 16383.0f);
        }
        else if (message.isControllerOfType(1) && message.getChannel() == 1)
        {
            keyboardDelegate->modWheelMIDI(static_cast<float>(message.getControllerValue()) / 127.0f);
        }
        else if (message.isController())
        {
            const int controller = message.getControllerNumber();
            // Maps 0..127 to -1..1: 0 gives -1, 127 gives 1, and 64 gives about 0.008, as no
            // controller value falls exactly on the centre.
            const float v = static_cast<float>(message.getControllerValue()) / 127.0f * 2.0f - 1.0f;
            if (controller == 113)
                xAxisValueChanged(v, 0);
            else if (controller == 114)
                yAxisValueChanged(v, 0);
            else if (controller == 115)
                xAxisValueChanged(v, 1);
            else if (controller == 116)
                yAxisValueChanged(v, 1);
        }
    }
}

void InstrumentProcessor::midiPanic()
{
    PluginProcessor::midiPanic();
    keyboardMirror.allNotesOff();
    // Unlike the audio path this waits for the lock. The delegate has no call that clears all
    // keys, so each of the 128 notes is released singly.
    std::lock_guard<std::mutex> lock(delegateLock);
    if (keyboardDelegate == nullptr)
        return;
    for (int note = 0; note < 128; ++note)
        keyboardDelegate->noteOffMIDI(note, false);
}
