/*
 * Renders presets offline and reduces their sound to a tab-separated table, then compares presets
 * through such tables. measure picks the presets, turns each into a plug-in state and hands it to
 * measurePreset, which plays several phrases through Player and collects loudness, peaks,
 * brightness and two hex-encoded spectrograms. pairs goes the other way: readTable and decode
 * bring the spectrograms back, normalised and dot turn them into correlations, and the pairs above
 * a threshold are printed. The two commands share nothing but the table format, so column names
 * and encoding have to change on both sides together.
 */
#include "LibraryCommands.h"

#include "AudioAnalysis.h"
#include "HostOptions.h"
#include "MidiPhrases.h"
#include "PluginHost.h"
#include "PresetHandOver.h"
#include "PresetSource.h"
#include "SoundMeasures.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <string_view>

namespace
{
using AudioAnalysis::toFrame;

// Every render starts in a fresh instance that the host opened with the preset's state, the
// way a DAW opens a project: the LFOs run freely from that moment, so the start time of a note
// decides where in its sweep it begins.
constexpr int heldNote = 48;  // C3
// The first held note and its tail end at 0.05 + 6 + 1 = 7.05 s, which has to stay before
// demoStart, or the two loudness windows would overlap.
constexpr double heldLength = 6.0;
// These values also appear as text in the names of the held columns, so a new start time needs a
// matching entry in `columns`.
constexpr double heldStarts[] = { 0.05, 1.7, 3.3 };
constexpr double heldTail = 1.0;
// The demo line follows the first held note in the same instance.
constexpr double demoStart = 7.5;
constexpr double demoTail = 1.5;
constexpr double velocityStart = 0.05;
constexpr double velocityLength = 1.0;
constexpr double velocityTail = 1.5;
constexpr int velocities[] = { 30, 127 };
constexpr double brightnessSpan = 0.5;
constexpr double mpeTail = 1.5;

juce::MidiMessageSequence noteAt(double start, double length, int velocity)
{
    juce::MidiMessageSequence sequence;
    sequence.addEvent(juce::MidiMessage::noteOn(1, heldNote, (juce::uint8)velocity), start);
    sequence.addEvent(juce::MidiMessage::noteOff(1, heldNote, (juce::uint8)64), start + length);
    sequence.updateMatchedPairs();
    return sequence;
}

// The offset is in seconds and is added after the phrase is built, so tempo does not scale it.
juce::MidiMessageSequence phrase(const juce::String& name, double tempo, double offset)
{
    juce::MidiMessageSequence sequence;
    MidiPhrases::buildPhrase(name, tempo, sequence);
    sequence.addTimeToMessages(offset);
    return sequence;
}

// The pointers borrow the buffer's memory and are valid only while it lives unchanged. `from`
// skips that many frames in every channel, so the caller has to shorten the length it passes on by
// the same amount.
std::vector<const float*> channelsOf(const juce::AudioBuffer<float>& audio, int from = 0)
{
    std::vector<const float*> channels;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        channels.push_back(audio.getReadPointer(ch) + from);
    return channels;
}

// Loudness of the stretch between two times in seconds; a negative `to` means the end of the
// buffer. Both limits are clamped, and the end never falls before the start, so the unsigned
// length below cannot wrap round.
double loudnessOf(const juce::AudioBuffer<float>& audio, double rate, double from = 0.0, double to = -1.0)
{
    const int start = juce::jlimit(0, audio.getNumSamples(), toFrame(from, rate));
    const int end = to < 0.0 ? audio.getNumSamples() : juce::jlimit(start, audio.getNumSamples(), toFrame(to, rate));
    return SoundMeasures::integratedLoudness(channelsOf(audio, start), (size_t)(end - start), rate);
}

float peakOf(const juce::AudioBuffer<float>& audio)
{
    return SoundMeasures::peak(channelsOf(audio), (size_t)audio.getNumSamples());
}

// The instances are mono inside (every output channel carries the voice), so channel 0 holds
// the whole sound.
SoundMeasures::Spectrogram spectrogramOf(const juce::AudioBuffer<float>& audio, double rate)
{
    return SoundMeasures::logBandSpectrogram(audio.getReadPointer(0), (size_t)audio.getNumSamples(), rate);
}

// Band levels as bytes of half a decibel above the floor, in hex: compact enough to keep every
// preset's spectrograms in one table.
juce::String encode(const SoundMeasures::Spectrogram& s)
{
    // The floor is this spectrogram's own minimum and is not stored, so the text keeps the shape
    // of the sound but not its absolute level. The spectrogram must hold at least one level, as
    // the minimum is dereferenced.
    const float floor = *std::min_element(s.levels.begin(), s.levels.end());
    juce::String text;
    text.preallocateBytes(s.levels.size() * 2);
    static const char* digits = "0123456789abcdef";
    for (const float level : s.levels)
    {
        // A level 10.3 dB above the floor becomes lround(20.6) = 21, written as "15" and read back
        // as 10.5 dB. Anything more than 127.5 dB above the floor is held at 255.
        const int byte = juce::jlimit(0, 255, (int)std::lround((level - floor) * 2.0f));
        text << digits[byte >> 4] << digits[byte & 15];
    }
    return text;
}

// Reverses encode up to the lost floor: the levels come back in decibels above the minimum. That
// is enough for pairs, since normalised subtracts the mean and with it any constant offset.
std::vector<float> decode(const juce::String& text)
{
    // Read as bytes: indexing a juce::String walks it from the start each time.
    const std::string_view hex(text.toRawUTF8(), text.getNumBytesAsUTF8());
    std::vector<float> levels;
    levels.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
    {
        int byte = 0;
        for (const char c : hex.substr(i, 2))
            if (const int digit = juce::CharacterFunctions::getHexDigitValue((juce::juce_wchar)(unsigned char)c); digit >= 0)
                byte = byte * 16 + digit;
        levels.push_back((float)byte * 0.5f);
    }
    return levels;
}

// Infinite values are spelled out here, so the text in the table does not depend on how the string
// class prints them.
juce::String figure(double value)
{
    return std::isfinite(value) ? juce::String(value, 2) : juce::String(value > 0 ? "inf" : "-inf");
}

// Sets the header and the order of the cells. measurePreset looks its results up by these names,
// so a key spelled differently there leaves an empty cell without an error.
const juce::StringArray columns { "pack", "name", "categories", "volume", "played", "held_0.05", "held_1.7", "held_3.3", "demo",
                                  "peak", "peak_held", "vel30", "vel127", "bright30", "bright127", "mpe_plain",
                                  "mpe_expression", "mpe_change", "plain", "expression" };

// Fresh instances of one bundle, each restored from a state before it starts.
class Player
{
public:
    Player(const juce::PluginDescription& d, const HostSettings& s) : description(d), settings(s) {}

    // The state is restored before prepare, so the instance starts up with the preset already in
    // place. Each call builds its own host, which keeps tails and modulation of one render out of
    // the next.
    juce::AudioBuffer<float> play(const juce::MemoryBlock& state, const juce::MidiMessageSequence& events, double seconds) const
    {
        auto host = PluginHost::create(description, settings);
        host->restoreState(state);
        host->prepare();
        auto result = host->render(events, toFrame(seconds, settings.sampleRate), TransportSettings {});
        // One NaN or infinite sample would spoil the figures taken from the whole render, so it
        // ends the run here instead of reaching the table.
        for (int ch = 0; ch < result.audio.getNumChannels(); ++ch)
            for (int i = 0; i < result.audio.getNumSamples(); ++i)
                if (!std::isfinite(result.audio.getSample(ch, i)))
                    throw HostFailure { "the output is not finite" };
        // The audio is a member of a local object, which a plain return would copy; the move hands
        // over the buffer.
        return std::move(result.audio);
    }

private:
    juce::PluginDescription description;
    HostSettings settings;
};

// Plays one preset through all phrases and returns its cells in the order of `columns`. Results
// gather in a map first, so they can be computed in any order. `rate` must be the sample rate the
// player renders at, because it turns times into frames of the player's buffers.
juce::StringArray measurePreset(const Player& player, const juce::MemoryBlock& state, const PresetFile& preset, double rate)
{
    const double tempo = TransportSettings {}.tempo;
    std::map<juce::String, juce::String> row;
    row["pack"] = preset.pack;
    row["name"] = preset.name;
    row["categories"] = preset.categories.isEmpty() ? "-" : preset.categories.joinIntoString(",");
    const auto* volume = preset.find("Volume");
    row["volume"] = volume != nullptr ? volume->text : "-";

    float peak = 0.0f, peakHeld = 0.0f;

    // The first held note and then the demo line, in one instance.
    auto first = noteAt(heldStarts[0], heldLength, 100);
    const auto demo = phrase("demo", tempo, demoStart);
    // Only the messages are copied, not the links between note-ons and note-offs, so the pairs are
    // matched again once the demo has been added.
    for (int i = 0; i < demo.getNumEvents(); ++i)
        first.addEvent(demo.getEventPointer(i)->message);
    first.sort();
    first.updateMatchedPairs();
    const double heldEnd = heldStarts[0] + heldLength + heldTail;
    // The demo already carries its offset, so its end is an absolute time: 16 beats at 120 BPM
    // last 8 s, which gives 7.5 + 8 + 1.5 = 17 s to render.
    const auto played = player.play(state, first, MidiPhrases::getEndTime(demo) + demoTail);
    row["played"] = figure(loudnessOf(played, rate));
    row["held_0.05"] = figure(loudnessOf(played, rate, 0.0, heldEnd));
    row["demo"] = figure(loudnessOf(played, rate, demoStart));
    peak = std::max(peak, peakOf(played));
    // peakHeld covers the held notes alone, hence the cut at heldEnd, while peak takes in every
    // render of the preset.
    peakHeld = std::max(peakHeld, AudioAnalysis::getPeak(played, 0, toFrame(heldEnd, rate)));
    // Despite its name this column is not taken from the mpe-plain phrase: it holds the held note
    // and the demo line together.
    row["plain"] = encode(spectrogramOf(played, rate));

    for (const double start : { heldStarts[1], heldStarts[2] })
    {
        const auto held = player.play(state, noteAt(start, heldLength, 100), start + heldLength + heldTail);
        // The key has to match a column name: 1.7 prints as "1.70" and loses its last zero to give
        // "held_1.7". A whole number such as 2.0 would come out as "held_2.".
        row["held_" + juce::String(start, 2).trimCharactersAtEnd("0")] = figure(loudnessOf(held, rate));
        peak = std::max(peak, peakOf(held));
        peakHeld = std::max(peakHeld, peakOf(held));
    }

    for (const int velocity : velocities)
    {
        const auto note = player.play(state, noteAt(velocityStart, velocityLength, velocity), velocityStart + velocityLength + velocityTail);
        const auto key = juce::String(velocity);
        row["vel" + key] = figure(loudnessOf(note, rate));
        // Brightness where velocity acts most: the attack and the first half second of the note.
        const int from = toFrame(velocityStart, rate);
        // The window runs from 0.05 to 0.55 s and is cut at the end of the buffer, so the centroid
        // never reads past it.
        const int to = juce::jmin(note.getNumSamples(), toFrame(velocityStart + brightnessSpan, rate));
        row["bright" + key] = figure(SoundMeasures::spectralCentroid(note.getReadPointer(0) + from, (size_t)(to - from), rate));
        peak = std::max(peak, peakOf(note));
    }

    // Pressure and slide are heard against the same notes bent alike, so the change counts
    // what the preset's routings make of them.
    const auto touch = phrase("mpe-expression", tempo, 0.0);
    // All three MPE renders use this length so that their spectrograms cover the same time span.
    // The touch phrase ends with its controller resets at beat 10.05, or 5.025 s, so each render
    // lasts 6.525 s.
    const double touchLength = MidiPhrases::getEndTime(touch) + mpeTail;
    const auto plainAudio = player.play(state, phrase("mpe-plain", tempo, 0.0), touchLength);
    const auto bentAudio = player.play(state, phrase("mpe-bend", tempo, 0.0), touchLength);
    const auto touchAudio = player.play(state, touch, touchLength);
    row["mpe_plain"] = figure(loudnessOf(plainAudio, rate));
    row["mpe_expression"] = figure(loudnessOf(touchAudio, rate));
    const auto touchSpectrogram = spectrogramOf(touchAudio, rate);
    row["mpe_change"] = figure(SoundMeasures::meanLevelDifference(spectrogramOf(bentAudio, rate), touchSpectrogram));
    row["expression"] = encode(touchSpectrogram);
    peak = std::max({ peak, peakOf(plainAudio), peakOf(bentAudio), peakOf(touchAudio) });

    // The peaks were compared as linear amplitudes, which is why they could start at 0; they turn
    // into decibels only here.
    row["peak"] = figure(SoundMeasures::decibels(peak));
    row["peak_held"] = figure(SoundMeasures::decibels(peakHeld));

    juce::StringArray cells;
    for (const auto& column : columns)
        cells.add(row[column]);
    return cells;
}

// K counts from 0, so "0/4" to "3/4" are the four valid shards of four. The outputs may already be
// overwritten when this returns false, so the caller must not use them then.
bool parseShard(const juce::String& text, int& index, int& count)
{
    return text.containsChar('/') && parseInt(text.upToFirstOccurrenceOf("/", false, false), index)
           && parseInt(text.fromFirstOccurrenceOf("/", false, false), count) && count >= 1 && index >= 0 && index < count;
}

// A table written by library-measure: its rows as column -> cell.
std::vector<std::map<juce::String, juce::String>> readTable(const juce::File& file)
{
    if (!file.existsAsFile())
        throw HostFailure { "table not found: " + file.getFullPathName() };
    juce::StringArray lines;
    file.readLines(lines);
    // Empty lines are dropped before counting, so the line number in the error below counts only
    // the lines that remain, with the header as 1.
    lines.removeEmptyStrings();
    if (lines.isEmpty())
        throw HostFailure { "empty table: " + file.getFullPathName() };
    const auto header = juce::StringArray::fromTokens(lines[0], "\t", "");
    // pairs reads exactly these columns with at(), which throws on a missing key; checking here
    // gives a message that names the file and the column.
    for (const auto* needed : { "pack", "name", "plain", "expression" })
        if (!header.contains(needed))
            throw HostFailure { file.getFullPathName() + " has no column \"" + needed + "\"" };
    std::vector<std::map<juce::String, juce::String>> rows;
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto cells = juce::StringArray::fromTokens(lines[i], "\t", "");
        if (cells.size() != header.size())
            throw HostFailure { file.getFullPathName() + ": line " + juce::String(i + 1) + " has " + juce::String(cells.size())
                                + " cells, the header " + juce::String(header.size()) };
        std::map<juce::String, juce::String> row;
        for (int c = 0; c < header.size(); ++c)
            row[header[c]] = cells[c];
        rows.push_back(std::move(row));
    }
    return rows;
}

// Zero mean and unit length, so that a dot product is the correlation.
std::vector<float> normalised(std::vector<float> x)
{
    double mean = 0.0;
    for (const float v : x)
        mean += v;
    mean /= (double)std::max<size_t>(1, x.size());
    double norm = 0.0;
    for (auto& v : x)
    {
        v = (float)(v - mean);
        norm += (double)v * v;
    }
    // A constant or empty input has no length to divide by; scale 0 turns it into zeros, which
    // correlate as 0 with everything.
    const float scale = norm > 0.0 ? (float)(1.0 / std::sqrt(norm)) : 0.0f;
    for (auto& v : x)
        v *= scale;
    return x;
}

// Elements beyond the shorter vector are ignored. The result is a true correlation, between -1 and
// 1, only for normalised vectors of equal length.
double dot(const std::vector<float>& a, const std::vector<float>& b)
{
    const size_t n = std::min(a.size(), b.size());
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += (double)a[i] * b[i];
    return sum;
}
} // namespace

namespace LibraryCommands
{
int measure(CommandLine& cl)
{
    const auto settings = takeHostSettings(cl);
    const auto location = cl.take("presets");
    const auto out = cl.take("out");
    const auto selection = cl.takeAll("select");
    const auto shardText = cl.take("shard");
    cl.expectDone(1);
    if (!location || !out)
        throw UsageError { "library-measure needs --presets FOLDER|ARCHIVE and --out FILE.tsv" };
    int shard = 0, shards = 1;
    if (shardText && !parseShard(*shardText, shard, shards))
        throw UsageError { "--shard expects K/N with 0 <= K < N" };

    std::vector<PresetFile> chosen;
    int position = 0;
    for (auto& preset : PresetSource::readAll(toFile(*location)))
    {
        if (!selection.isEmpty() && !selection.contains(preset.pack + "/" + preset.name))
            continue;
        // Only presets that passed the selection are counted, so the shards split the selection
        // evenly: shard 1 of 3 takes positions 1, 4 and 7. Separate runs cover everything once
        // only if they see the same presets in the same order.
        if (position++ % shards == shard)
            chosen.push_back(std::move(preset));
    }
    // A single shard normally lacks names that fall to the others, so a missing name is an error
    // only when the run is not split.
    for (const auto& wanted : selection)
        if (std::none_of(chosen.begin(), chosen.end(), [&](const auto& p) { return p.pack + "/" + p.name == wanted; }) && shards == 1)
            throw HostFailure { "the presets hold no \"" + wanted + "\"" };

    const auto description = PluginHost::describe(toFile(cl.getPositional(0)));
    // This instance serves to build the hand-over and plays no preset; Player opens its own
    // instances for that.
    auto reference = PluginHost::create(description, settings);
    reference->prepare();
    reference->settle();
    const PresetHandOver handOver(*reference);
    const Player player(description, settings);

    juce::String table = columns.joinIntoString("\t") + "\n";
    for (const auto& preset : chosen)
    {
        juce::StringArray problems;
        const auto state = handOver.makeState(preset, problems);
        // One preset that cannot be handed over cleanly stops the whole run. The table is written
        // only after the loop, so no partial file is left behind.
        if (!problems.isEmpty())
            throw HostFailure { preset.pack + "/" + preset.name + ": " + problems.joinIntoString("; ") };
        const auto cells = measurePreset(player, state, preset, settings.sampleRate);
        table << cells.joinIntoString("\t") << "\n";
        std::cout << "measured: " << preset.pack << "/" << preset.name << ": played " << cells[columns.indexOf("played")]
                  << " LUFS, peak " << cells[columns.indexOf("peak")] << " dBFS\n";
    }
    const auto file = toFile(*out);
    if (!file.replaceWithText(table))
        throw HostFailure { "cannot write " + file.getFullPathName() };
    std::cout << "written: " << chosen.size() << " presets to " << file.getFullPathName() << "\n";
    return 0;
}

int pairs(CommandLine& cl)
{
    const auto above = cl.takeDouble("above").value_or(0.99);
    if (cl.getNumPositionals() < 1)
        throw UsageError { "library-pairs needs at least one table" };
    cl.expectDone(cl.getNumPositionals());

    struct Entry
    {
        juce::String title;
        std::vector<float> plain, expression;
    };
    std::vector<Entry> entries;
    // Rows of all tables go into one list, so the outputs of several shards can be given together
    // and presets are compared across files as well as within one.
    for (int i = 0; i < cl.getNumPositionals(); ++i)
        for (const auto& row : readTable(toFile(cl.getPositional(i))))
            entries.push_back({ row.at("pack") + "/" + row.at("name"), normalised(decode(row.at("plain"))),
                                normalised(decode(row.at("expression"))) });

    struct Pair
    {
        size_t a, b;
        double plain, expression;
    };
    std::vector<Pair> found;
    for (size_t a = 0; a < entries.size(); ++a)
        for (size_t b = a + 1; b < entries.size(); ++b)
        {
            const double plain = dot(entries[a].plain, entries[b].plain);
            const double expression = dot(entries[a].expression, entries[b].expression);
            // One of the two correlations is enough, and a value equal to the threshold does not
            // count.
            if (std::max(plain, expression) > above)
                found.push_back({ a, b, plain, expression });
        }
    // Strongest match first, ranked by the same larger value that let the pair in.
    std::sort(found.begin(), found.end(), [](const Pair& x, const Pair& y) {
        return std::max(x.plain, x.expression) > std::max(y.plain, y.expression);
    });
    std::cout << "first\tsecond\tplain\texpression\n";
    for (const auto& p : found)
        std::cout << entries[p.a].title << "\t" << entries[p.b].title << "\t" << juce::String(p.plain, 5) << "\t"
                  << juce::String(p.expression, 5) << "\n";
    return 0;
}

// The times, velocities and the default threshold are repeated here as plain text, so a change to
// the constants above or to the default in pairs has to be made here too.
juce::String getUsage()
{
    return R"(  library-measure BUNDLE --presets FOLDER|ARCHIVE --out FILE.tsv [--select PACK/NAME ...]
                 [--shard K/N]
                              plays each preset (or the chosen ones; --shard: every N-th from
                              the K-th) through fresh instances opened with its state: C3 held
                              6 s from 0.05, 1.7 and 3.3 s after start-up, the demo line,
                              single notes at velocity 30 and 127, and four notes on MPE
                              channels plain, bent, and with pressure, slide and bend; writes per
                              preset BS.1770 loudness, peaks, brightness and log-band
                              spectrograms (tools/presets/library_report.py reads them)
  library-pairs FILE.tsv ... [--above R]
                              the pairs of presets whose spectrograms correlate above R
                              (0.99) on the phrases without expression or on the one with it
)";
}
} // namespace LibraryCommands
