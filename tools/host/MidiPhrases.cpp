#include "MidiPhrases.h"

#include "CommandLine.h"

#include <cmath>

namespace
{
struct PhraseNote
{
    double beat;    // start, in quarter notes
    double length;  // in quarter notes
    int note;
    int velocity;
};

// A short A-minor lead line over four bars of 4/4: plain steps, a few leaps, two legato
// overlaps (for glide) and a held ending, so the demo shows what a monophonic voice does.
const PhraseNote demoNotes[] = {
    { 0.0, 1.0, 57, 100 },  { 1.0, 0.5, 60, 90 },   { 1.5, 0.5, 64, 90 },   { 2.0, 1.5, 69, 110 },
    { 3.5, 0.5, 67, 80 },   { 4.0, 1.0, 65, 100 },  { 5.0, 0.5, 64, 90 },   { 5.5, 0.5, 62, 90 },
    { 6.0, 2.0, 64, 105 },  { 8.0, 0.5, 60, 95 },   { 8.5, 0.5, 62, 85 },   { 9.0, 1.1, 64, 100 },
    { 10.0, 1.1, 67, 100 }, { 11.0, 1.0, 69, 115 }, { 12.0, 0.5, 64, 95 },  { 12.5, 0.5, 62, 85 },
    { 13.0, 0.5, 60, 90 },  { 13.5, 0.5, 59, 85 },  { 14.0, 2.0, 57, 100 },
};

// One middle C held for a bar.
const PhraseNote singleNote[] = { { 0.0, 4.0, 60, 100 } };

// C major triad held for two bars (what an arpeggiator plays from).
const PhraseNote chordNotes[] = { { 0.0, 8.0, 60, 100 }, { 0.0, 8.0, 64, 100 }, { 0.0, 8.0, 67, 100 } };

// One note on each MPE member channel, 2 to 16, one per beat and held for 0.8 beat. Each
// channel is bent by its own amount (14-bit value, 8192 = none, 48 semitones either way); the
// bend is sent half a beat before its note, while the previous channel's note still sounds, so
// a bend that leaked into another channel would be heard. The comments give the bend in
// semitones and the note that sounds.
struct MpeNote
{
    int channel;
    int note;
    int bend;
};

const MpeNote mpeNotes[] = {
    { 2, 105, 0 },      // -48: 57
    { 3, 57, 10240 },   // +12: 69
    { 4, 96, 2048 },    // -36: 60
    { 5, 40, 12288 },   // +24: 64
    { 6, 91, 4096 },    // -24: 67
    { 7, 26, 14336 },   // +36: 62
    { 8, 83, 6144 },    // -12: 71
    { 9, 65, 8192 },    //   0: 65
    { 10, 52, 9216 },   //  +6: 58
    { 11, 78, 7168 },   //  -6: 72
    { 12, 41, 11264 },  // +18: 59
    { 13, 81, 5120 },   // -18: 63
    { 14, 24, 15360 },  // +42: 66
    { 15, 110, 1024 },  // -42: 68
    { 16, 21, 16383 },  // +47.994: 68.994
};

void addMpeNotes(double tempo, juce::MidiMessageSequence& result)
{
    const double secondsPerBeat = 60.0 / tempo;
    for (size_t k = 0; k < std::size(mpeNotes); ++k)
    {
        const auto& n = mpeNotes[k];
        const double beat = (double)k;
        result.addEvent(juce::MidiMessage::pitchWheel(n.channel, n.bend), juce::jmax(0.0, beat - 0.5) * secondsPerBeat);
        result.addEvent(juce::MidiMessage::noteOn(n.channel, n.note, (juce::uint8)100), beat * secondsPerBeat);
        result.addEvent(juce::MidiMessage::noteOff(n.channel, n.note, (juce::uint8)64), (beat + 0.8) * secondsPerBeat);
    }
}

// A short phrase as a player of an MPE controller plays it: four notes of A minor, each on a
// member channel of its own, pressed harder and softer, slid up or down and bent while they
// sound. Curves are (beats from the note's start, value) points, followed in straight lines;
// pressure and slide run 0..127, bends are semitones on the 48-semitone member-channel range.
struct TouchNote
{
    int channel;
    int note;
    int velocity;
    double beat;
    double length;
    std::vector<std::pair<double, double>> pressure, slide, bend;
    double vibrato; // semitones of a 5 Hz bend vibrato from the middle of the note on
};

const std::vector<TouchNote>& getTouchNotes()
{
    static const std::vector<TouchNote> notes {
        { 2, 57, 90, 0.1, 2.4, { { 0, 0 }, { 1.0, 110 }, { 2.4, 70 } }, { { 0, 64 }, { 2.4, 110 } }, { { 0, 0 }, { 1.6, 0 }, { 2.2, 2 } }, 0.0 },
        { 3, 60, 70, 2.6, 2.0, { { 0, 40 }, { 1.2, 127 }, { 2.0, 90 } }, { { 0, 100 }, { 2.0, 20 } }, {}, 0.0 },
        { 4, 64, 110, 4.7, 2.2, { { 0, 100 }, { 0.6, 80 }, { 1.2, 120 }, { 1.8, 80 }, { 2.2, 110 } }, { { 0, 40 }, { 2.2, 80 } }, {}, 0.3 },
        { 5, 69, 80, 7.0, 3.0, { { 0, 0 }, { 1.5, 127 }, { 3.0, 0 } }, { { 0, 20 }, { 3.0, 127 } }, { { 0, 0 }, { 2.0, 0 }, { 3.0, -1 } }, 0.0 },
    };
    return notes;
}

double followCurve(const std::vector<std::pair<double, double>>& curve, double beat)
{
    if (curve.empty())
        return 0.0;
    if (beat <= curve.front().first)
        return curve.front().second;
    for (size_t i = 1; i < curve.size(); ++i)
        if (beat <= curve[i].first)
        {
            const auto& [b0, v0] = curve[i - 1];
            const auto& [b1, v1] = curve[i];
            return v0 + (v1 - v0) * (beat - b0) / (b1 - b0);
        }
    return curve.back().second;
}

int bendValue(double semitones)
{
    return juce::jlimit(0, 16383, (int)std::lround(8192.0 + semitones * 8192.0 / 48.0));
}

// With `touch` false the same notes come without pressure and slide, with `bend` false
// without bends: both false, as a plain keyboard plays them on those channels.
void addTouchNotes(double tempo, bool touch, bool bend, juce::MidiMessageSequence& result)
{
    const bool expression = touch || bend;
    const double secondsPerBeat = 60.0 / tempo;
    constexpr double step = 0.05; // beats between expression messages
    for (const auto& n : getTouchNotes())
    {
        const double start = n.beat * secondsPerBeat;
        const double end = (n.beat + n.length) * secondsPerBeat;
        if (expression)
        {
            const double before = juce::jmax(0.0, start - 0.01);
            if (touch)
            {
                result.addEvent(juce::MidiMessage::controllerEvent(n.channel, 74, (int)std::lround(followCurve(n.slide, 0.0))), before);
                result.addEvent(juce::MidiMessage::channelPressureChange(n.channel, (int)std::lround(followCurve(n.pressure, 0.0))), before);
            }
            if (bend)
                result.addEvent(juce::MidiMessage::pitchWheel(n.channel, bendValue(followCurve(n.bend, 0.0))), before);
        }
        result.addEvent(juce::MidiMessage::noteOn(n.channel, n.note, (juce::uint8)n.velocity), start);
        if (expression)
        {
            for (double b = step; b < n.length; b += step)
            {
                const double t = start + b * secondsPerBeat;
                const double vibrato = b >= n.length / 2.0 ? n.vibrato * std::sin(2.0 * juce::MathConstants<double>::pi * 5.0 * (b - n.length / 2.0) * secondsPerBeat) : 0.0;
                if (touch)
                {
                    result.addEvent(juce::MidiMessage::channelPressureChange(n.channel, juce::jlimit(0, 127, (int)std::lround(followCurve(n.pressure, b)))), t);
                    result.addEvent(juce::MidiMessage::controllerEvent(n.channel, 74, juce::jlimit(0, 127, (int)std::lround(followCurve(n.slide, b)))), t);
                }
                if (bend)
                    result.addEvent(juce::MidiMessage::pitchWheel(n.channel, bendValue(followCurve(n.bend, b) + vibrato)), t);
            }
        }
        result.addEvent(juce::MidiMessage::noteOff(n.channel, n.note, (juce::uint8)64), end);
        if (expression)
        {
            // The channel is left as a plain keyboard finds it.
            const double after = end + 0.05 * secondsPerBeat;
            if (touch)
            {
                result.addEvent(juce::MidiMessage::channelPressureChange(n.channel, 0), after);
                result.addEvent(juce::MidiMessage::controllerEvent(n.channel, 74, 0), after);
            }
            if (bend)
                result.addEvent(juce::MidiMessage::pitchWheel(n.channel, 8192), after);
        }
    }
}

template <size_t N>
void addNotes(const PhraseNote (&notes)[N], double tempo, juce::MidiMessageSequence& result)
{
    const double secondsPerBeat = 60.0 / tempo;
    for (const auto& n : notes)
    {
        result.addEvent(juce::MidiMessage::noteOn(1, n.note, (juce::uint8)n.velocity), n.beat * secondsPerBeat);
        result.addEvent(juce::MidiMessage::noteOff(1, n.note, (juce::uint8)64), (n.beat + n.length) * secondsPerBeat);
    }
}

// At one time stamp, note-offs go before note-ons, so a repeated note is released before it
// sounds again; otherwise the order of insertion stays.
void sortReleasesFirst(juce::MidiMessageSequence& sequence)
{
    std::vector<std::pair<int, juce::MidiMessage>> events;
    for (int i = 0; i < sequence.getNumEvents(); ++i)
        events.emplace_back(i, sequence.getEventPointer(i)->message);
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        const double ta = a.second.getTimeStamp();
        const double tb = b.second.getTimeStamp();
        if (ta != tb)
            return ta < tb;
        return a.second.isNoteOff() && !b.second.isNoteOff();
    });
    sequence.clear();
    for (const auto& e : events)
        sequence.addEvent(e.second);
    sequence.updateMatchedPairs();
}
} // namespace

namespace MidiPhrases
{
juce::StringArray getPhraseNames()
{
    return { "demo", "note", "chord", "mpe", "mpe-expression", "mpe-bend", "mpe-plain", "none" };
}

bool buildPhrase(const juce::String& name, double tempo, juce::MidiMessageSequence& result)
{
    result.clear();
    if (name == "demo")
        addNotes(demoNotes, tempo, result);
    else if (name == "note")
        addNotes(singleNote, tempo, result);
    else if (name == "chord")
        addNotes(chordNotes, tempo, result);
    else if (name == "mpe")
        addMpeNotes(tempo, result);
    else if (name == "mpe-expression" || name == "mpe-bend" || name == "mpe-plain")
        addTouchNotes(tempo, name == "mpe-expression", name != "mpe-plain", result);
    else if (name != "none") // "none": no MIDI at all
        return false;
    sortReleasesFirst(result);
    return true;
}

bool loadMidiFile(const juce::File& file, double tempo, juce::MidiMessageSequence& result, juce::String& error)
{
    result.clear();
    if (!file.existsAsFile())
    {
        error = "MIDI file not found: " + file.getFullPathName();
        return false;
    }

    juce::FileInputStream stream(file);
    juce::MidiFile midiFile;
    if (!stream.openedOk() || !midiFile.readFrom(stream))
    {
        error = "not a readable standard MIDI file: " + file.getFullPathName();
        return false;
    }

    const int timeFormat = midiFile.getTimeFormat();
    if (timeFormat <= 0)
        midiFile.convertTimestampTicksToSeconds();

    for (int t = 0; t < midiFile.getNumTracks(); ++t)
    {
        const auto* track = midiFile.getTrack(t);
        for (int i = 0; i < track->getNumEvents(); ++i)
        {
            auto message = track->getEventPointer(i)->message;
            if (message.isMetaEvent())
                continue;
            if (timeFormat > 0)
                message.setTimeStamp(message.getTimeStamp() / timeFormat * 60.0 / tempo);
            result.addEvent(message);
        }
    }
    sortReleasesFirst(result);
    return true;
}

double getEndTime(const juce::MidiMessageSequence& sequence)
{
    return sequence.getNumEvents() > 0 ? sequence.getEndTime() : 0.0;
}

bool parseEvent(const juce::String& text, juce::MidiMessage& result, juce::String& error)
{
    error = "MIDI event \"" + text + "\": ";
    if (!text.containsChar(':'))
    {
        error += "expected TIME:BYTES, e.g. 0.5:92,45,64";
        return false;
    }
    double time = 0.0;
    const auto timeText = text.upToFirstOccurrenceOf(":", false, false).trim();
    if (!parseDouble(timeText, time) || !std::isfinite(time) || time < 0.0)
    {
        error += "the time must be a number of seconds >= 0";
        return false;
    }

    const auto byteTexts = juce::StringArray::fromTokens(text.fromFirstOccurrenceOf(":", false, false), ", ", "");
    std::vector<juce::uint8> bytes;
    for (const auto& token : byteTexts)
    {
        if (token.isEmpty())
            continue;
        if (token.length() > 2 || !token.containsOnly("0123456789abcdefABCDEF"))
        {
            error += "\"" + token + "\" is not a hex byte";
            return false;
        }
        bytes.push_back((juce::uint8)token.getHexValue32());
    }
    if (bytes.empty())
    {
        error += "no bytes";
        return false;
    }
    // Channel messages only: a status byte of 0x80..0xEF and data bytes below 0x80.
    if (bytes[0] < 0x80 || bytes[0] >= 0xF0)
    {
        error += "the first byte must be a channel message status (80..EF)";
        return false;
    }
    const int expected = juce::MidiMessage::getMessageLengthFromFirstByte(bytes[0]);
    if ((int)bytes.size() != expected)
    {
        error += "status " + juce::String::toHexString((int)bytes[0]).toUpperCase() + " takes " + juce::String(expected)
                 + " bytes, got " + juce::String((int)bytes.size());
        return false;
    }
    for (size_t i = 1; i < bytes.size(); ++i)
        if (bytes[i] >= 0x80)
        {
            error += "data byte " + juce::String((int)i) + " is above 7F";
            return false;
        }

    result = juce::MidiMessage(bytes.data(), (int)bytes.size(), time);
    error.clear();
    return true;
}

void addEvents(juce::MidiMessageSequence& sequence, const std::vector<juce::MidiMessage>& messages)
{
    for (const auto& m : messages)
        sequence.addEvent(m);
    sortReleasesFirst(sequence);
}

std::vector<NoteSpan> getNotes(const juce::MidiMessageSequence& sequence)
{
    std::vector<NoteSpan> notes;
    std::vector<size_t> open; // indices into `notes` still waiting for their note-off
    for (int i = 0; i < sequence.getNumEvents(); ++i)
    {
        const auto& m = sequence.getEventPointer(i)->message;
        if (m.isNoteOn())
        {
            notes.push_back({ m.getChannel(), m.getNoteNumber(), m.getTimeStamp(), std::numeric_limits<double>::infinity() });
            open.push_back(notes.size() - 1);
        }
        else if (m.isNoteOff())
        {
            // The oldest open note of that key and channel ends.
            for (auto it = open.begin(); it != open.end(); ++it)
            {
                auto& n = notes[*it];
                if (n.channel == m.getChannel() && n.note == m.getNoteNumber())
                {
                    n.end = m.getTimeStamp();
                    open.erase(it);
                    break;
                }
            }
        }
    }
    return notes;
}
} // namespace MidiPhrases
