/*
 * Plays presets through one plug-in instance and judges the sound that comes back, either for a
 * whole library or for a short piece. Both commands take their options and read the presets, then
 * load, prepare and settle the host before building a PresetHandOver, whose constructor reads the
 * plug-in's state. For each preset the order is load, verify, render, measure, since the render
 * has to hear the state just restored. Faults gather in a CheckList whose finish() result the
 * command returns, while unusable input is thrown as UsageError or HostFailure.
 */
#include "PresetCommands.h"

#include "CheckList.h"
#include "HostOptions.h"
#include "MidiPhrases.h"
#include "PluginHost.h"
#include "PresetHandOver.h"
#include "SignalStats.h"
#include "WavFile.h"

#include <cmath>
#include <iostream>

namespace
{
// A preset is audible when its phrase peaks above this level.
constexpr double audibleDecibels = -40.0;

// Times are in quarter notes, so one list fits every tempo; phraseOf() turns them into seconds.
struct Note
{
    double beat;    // start, in quarter notes
    double length;  // in quarter notes
    int note;
    int velocity;
};

// Builds the phrase on MIDI channel 1 with times in seconds. At 120 BPM a beat lasts 0.5 s, so {
// 7.5, 0.9, 28, 100 } starts at 3.75 s and ends at 4.2 s. The tempo divides, so it must not be
// zero.
juce::MidiMessageSequence phraseOf(const std::vector<Note>& notes, double tempo)
{
    juce::MidiMessageSequence sequence;
    const double secondsPerBeat = 60.0 / tempo;
    for (const auto& n : notes)
    {
        sequence.addEvent(juce::MidiMessage::noteOn(1, n.note, (juce::uint8)n.velocity), n.beat * secondsPerBeat);
        sequence.addEvent(juce::MidiMessage::noteOff(1, n.note, (juce::uint8)64), (n.beat + n.length) * secondsPerBeat);
    }
    // Pairing looks forward from each note-on for its note-off, so the events must be in time
    // order first.
    sequence.sort();
    sequence.updateMatchedPairs();
    return sequence;
}

// What every preset plays in the library check: C3 held for two beats (an arpeggiator
// repeats it over its octaves).
const std::vector<Note> checkNote { { 0.0, 2.0, 48, 100 } };

// Runs before expectDone(), which must find --presets already taken. A missing option is a usage
// error; a location that does not exist throws HostFailure from readAll().
std::vector<PresetFile> readPresets(CommandLine& cl)
{
    const auto location = cl.take("presets");
    if (!location)
        throw UsageError { "needs --presets FOLDER|ARCHIVE" };
    return PresetSource::readAll(toFile(*location));
}

// A gain of 0 has no finite level in decibels, so silence gets a fixed text.
juce::String decibels(double gain)
{
    return gain > 0.0 ? juce::String(toDecibels(gain), 1) + " dBFS" : juce::String("-inf dBFS");
}

// The level checks every rendered preset must pass; returns "" or what failed.
juce::String levelFault(const SignalStats& stats)
{
    // Tested first, because the peak comparisons below mean little once a sample is NaN or
    // infinite.
    if (!stats.isFinite())
        return "the output is not finite";
    // A peak of exactly 1.0 still passes.
    if (stats.getPeak() > 1.0f)
        return "the output peaks at " + decibels(stats.getPeak()) + ", above 0 dBFS";
    // Written as a negated comparison so that a NaN level fails too. A peak of 0.005 is about -46
    // dBFS and fails, 0.02 is about -34 dBFS and passes.
    if (!(toDecibels(stats.getPeak()) >= audibleDecibels))
        return "the output peaks at " + decibels(stats.getPeak()) + ", below " + juce::String(audibleDecibels, 0) + " dBFS";
    return {};
}

// The plug-in restored from a preset, checked; false with the reasons in `checks`.
bool loadAndVerify(PresetHandOver& loader, const PresetFile& preset, CheckList& checks)
{
    // verify() compares against what load() has just remembered, so the order is fixed. Joining
    // both lists reports values that could not be handed over next to those that arrived wrong.
    auto faults = loader.load(preset);
    faults.addArray(loader.verify());
    for (const auto& fault : faults)
        checks.check(false, preset.pack + "/" + preset.name + ": " + fault);
    return faults.isEmpty();
}

//==============================================================================
// The demo: five presets of contrasting kinds in A minor at 120 BPM, each with a phrase made
// for it, one after the other.
struct Section
{
    juce::String pack;
    juce::String preset;
    // Only labels the section in the report; it has no effect on the sound.
    juce::String role;
    std::vector<Note> notes;  // empty: the host's "demo" lead phrase
    double tail;              // seconds after the last note-off
};

// The order here is the playing order. Pack and preset names must match the presets read exactly,
// including case, or findPreset() ends the command.
const std::vector<Section>& getSections()
{
    static const std::vector<Section> sections {
        { "Varnik Essentials", "Saw Bass", "bass",
          { { 0.0, 0.4, 33, 110 }, { 0.5, 0.4, 33, 90 }, { 1.0, 0.4, 45, 105 }, { 1.5, 0.4, 33, 90 },
            { 2.0, 0.4, 36, 110 }, { 2.5, 0.4, 33, 90 }, { 3.0, 0.4, 43, 105 }, { 3.5, 0.4, 33, 90 },
            { 4.0, 0.4, 29, 110 }, { 4.5, 0.4, 29, 90 }, { 5.0, 0.4, 41, 105 }, { 5.5, 0.4, 29, 90 },
            { 6.0, 0.4, 31, 110 }, { 6.5, 0.4, 31, 90 }, { 7.0, 0.4, 43, 105 }, { 7.5, 0.9, 28, 100 } },
          0.6 },
        { "Varnik Essentials", "Electric Piano", "keys",
          { { 0.0, 0.9, 69, 100 }, { 1.0, 0.4, 72, 85 }, { 1.5, 0.4, 76, 90 }, { 2.0, 0.9, 74, 95 },
            { 3.0, 0.9, 72, 85 }, { 4.0, 0.9, 71, 95 }, { 5.0, 0.4, 72, 85 }, { 5.5, 0.4, 71, 80 },
            { 6.0, 2.0, 69, 100 } },
          1.0 },
        { "Varnik Essentials", "Warm Pad", "pad",
          { { 0.0, 4.0, 57, 90 }, { 4.0, 2.0, 60, 90 }, { 6.0, 2.0, 64, 95 } }, 1.5 },
        { "Varnik Essentials", "Up Arp", "arpeggio",
          { { 0.0, 4.0, 57, 100 }, { 0.0, 4.0, 60, 100 }, { 0.0, 4.0, 64, 100 },
            { 4.0, 4.0, 53, 100 }, { 4.0, 4.0, 57, 100 }, { 4.0, 4.0, 60, 100 } },
          0.8 },
        { "Varnik Essentials", "Glide Lead", "lead", {}, 1.0 },
    };
    return sections;
}

// The result refers into `presets`, so that vector must outlive it and stay unchanged. Of two
// presets with the same pack and name, the first one wins.
const PresetFile& findPreset(const std::vector<PresetFile>& presets, const juce::String& pack, const juce::String& name)
{
    for (const auto& preset : presets)
        if (preset.pack == pack && preset.name == name)
            return preset;
    throw HostFailure { "the presets hold no \"" + pack + "/" + name + "\"" };
}
} // namespace

namespace PresetCommands
{
// One instance takes all presets in turn on purpose: a parameter that a preset leaves out must
// return to its default, and a value left over from the preset before shows up in verify().
int presetLibrary(CommandLine& cl)
{
    const auto settings = takeHostSettings(cl);
    const auto expectCount = cl.takeInt("expect-count");
    const auto expectValues = cl.takeInt("expect-values");
    const auto presets = readPresets(cl);
    // All options have been taken by now, so what remains must be the one positional argument, the
    // bundle.
    cl.expectDone(1);

    auto host = PluginHost::load(toFile(cl.getPositional(0)), settings);
    host->prepare();
    host->settle();
    PresetHandOver loader(*host);

    TransportSettings transport;
    const auto phrase = phraseOf(checkNote, transport.tempo);
    // The half second after the last note-off leaves room for the release. At 120 BPM the two
    // beats end at 1 s, so 48000 Hz gives 1.5 s or 72000 frames; ceil() keeps a started frame.
    const auto numFrames = (juce::int64)std::ceil((MidiPhrases::getEndTime(phrase) + 0.5) * settings.sampleRate);

    CheckList checks;
    if (expectCount)
        checks.checkEqual("number of presets", (juce::int64)presets.size(), *expectCount);
    // Without this check an empty library would pass, as the loop would not run and `failed` would
    // stay 0.
    checks.check(!presets.empty(), "there are presets to load");

    int failed = 0;
    for (const auto& preset : presets)
    {
        const auto title = preset.pack + "/" + preset.name;
        // Unknown keys are only noted; they do not make the preset count as faulty.
        const auto unknown = loader.getUnknownKeys(preset);
        if (!unknown.isEmpty())
            std::cout << "note: " << title << ": keys that name no parameter, skipped: " << unknown.joinIntoString(", ") << "\n";

        // A fault here does not skip the render, so a single run reports wrong values and a wrong
        // level together.
        bool ok = loadAndVerify(loader, preset, checks);
        // A value that could not be handed over is not counted, so it lowers this number as well
        // as being reported by load().
        if (expectValues && loader.getNumLoadedValues() != *expectValues)
        {
            checks.check(false, title + ": gives " + juce::String(loader.getNumLoadedValues()) + " parameters a value, expected "
                                    + juce::String(*expectValues));
            ok = false;
        }
        const auto result = host->render(phrase, numFrames, transport);
        const auto stats = SignalStats::measure(result.audio, (int)result.numFrames);
        const auto fault = levelFault(stats);
        if (fault.isNotEmpty())
        {
            checks.check(false, title + ": " + fault);
            ok = false;
        }
        std::cout << (ok ? "loaded: " : "faulty: ") << title << ": peak " << decibels(stats.getPeak()) << ", rms "
                  << decibels(stats.getRms()) << "\n";
        if (!ok)
            ++failed;
    }
    // Counts presets, not faults: one with three faults adds 1. The details are already in
    // `checks`.
    checks.check(failed == 0, "every one of " + juce::String((int)presets.size())
                                  + " presets reaches the plug-in with its values and name and plays"
                                  + (failed == 0 ? juce::String() : " (" + juce::String(failed) + " do not)"));
    return checks.finish("the preset library");
}

// Each section is rendered on its own and the results are joined end to end, so a section's tail
// ends before the next one starts.
int demoPiece(CommandLine& cl)
{
    const auto settings = takeHostSettings(cl);
    const auto out = cl.take("out");
    const auto presets = readPresets(cl);
    cl.expectDone(1);
    // Tested before the plug-in is loaded, so a forgotten output path does not cost a full render.
    if (!out)
        throw UsageError { "demo-piece needs --out FILE.wav" };

    auto host = PluginHost::load(toFile(cl.getPositional(0)), settings);
    host->prepare();
    host->settle();
    PresetHandOver loader(*host);

    TransportSettings transport;
    CheckList checks;
    std::vector<juce::AudioBuffer<float>> parts;
    int totalFrames = 0;
    for (const auto& section : getSections())
    {
        const auto& preset = findPreset(presets, section.pack, section.preset);
        // The result is not needed, since the faults are already in `checks`. The section is
        // rendered anyway, which keeps the piece complete.
        loadAndVerify(loader, preset, checks);

        juce::MidiMessageSequence phrase;
        if (section.notes.empty())
            MidiPhrases::buildPhrase("demo", transport.tempo, phrase);
        else
            phrase = phraseOf(section.notes, transport.tempo);
        // For the bass at 120 BPM the last note-off falls at beat 8.4, which is 4.2 s; with the
        // 0.6 s tail the section lasts 4.8 s.
        const auto numFrames = (juce::int64)std::ceil((MidiPhrases::getEndTime(phrase) + section.tail) * settings.sampleRate);
        auto result = host->render(phrase, numFrames, transport);

        // A short fade on every channel, so a release still sounding is not cut with a click.
        const int fade = juce::jmin((int)result.numFrames, (int)(0.05 * settings.sampleRate));
        // At 48000 Hz the fade covers 2400 frames. The jmin() above keeps the start index from
        // going negative in a shorter section.
        result.audio.applyGainRamp((int)result.numFrames - fade, fade, 1.0f, 0.0f);

        const auto stats = SignalStats::measure(result.audio, (int)result.numFrames);
        const auto fault = levelFault(stats);
        // `totalFrames` still holds only the earlier sections here, so it gives this section's
        // start time; it must be advanced after this check.
        checks.check(fault.isEmpty(), section.role + " \"" + preset.name + "\" at " + juce::String((double)totalFrames / settings.sampleRate, 1)
                                          + " s for " + juce::String((double)result.numFrames / settings.sampleRate, 1) + " s: peak "
                                          + decibels(stats.getPeak()) + ", rms " + decibels(stats.getRms())
                                          + (fault.isEmpty() ? juce::String() : ": " + fault));
        totalFrames += (int)result.numFrames;
        parts.push_back(std::move(result.audio));
        // The assembly below takes each buffer's size as its section's length, so the buffer is
        // set to the rendered length with its content kept. These lengths must add up to
        // `totalFrames`, which sizes the piece.
        parts.back().setSize(parts.back().getNumChannels(), (int)numFrames, true);
    }

    // The first section decides the channel count for the whole piece.
    juce::AudioBuffer<float> piece(parts.front().getNumChannels(), totalFrames);
    int position = 0;
    for (const auto& part : parts)
    {
        // A section with fewer channels repeats its last one, so a mono section would sound on
        // both sides of a stereo piece; channels beyond the piece's count are dropped.
        for (int ch = 0; ch < piece.getNumChannels(); ++ch)
            piece.copyFrom(ch, position, part, juce::jmin(ch, part.getNumChannels() - 1), 0, part.getNumSamples());
        position += part.getNumSamples();
    }

    const auto stats = SignalStats::measure(piece, totalFrames);
    printStats(stats, settings.sampleRate);
    juce::String error;
    const auto outFile = toFile(*out);
    // The file is written even when a check has failed, so a faulty section can be listened to.
    // Only a failed write throws.
    if (!WavFile::write(outFile, piece, totalFrames, settings.sampleRate, error))
        throw HostFailure { error };
    std::cout << "written: " << outFile.getFullPathName() << "\n";
    return checks.finish("the demo piece");
}

// In a raw string the line breaks and leading spaces are part of the text, so the columns must be
// lined up here by hand.
juce::String getUsage()
{
    return R"(  preset-library BUNDLE --presets FOLDER|ARCHIVE [--expect-count N] [--expect-values N]
                              hands every preset to one instance as a state with its values
                              and name, as a DAW restores a project; reads every value back
                              through the parameters and the saved state, the preset name too,
                              and plays C3 with each: audible, finite, at most 0 dBFS.
                              FOLDER holds one folder per pack of .preset descriptions or
                              .kvprs files; ARCHIVE is a zip laid out as the factory archive;
                              --expect-values: every preset gives N parameters a value
  demo-piece BUNDLE --presets FOLDER|ARCHIVE --out FILE.wav
                              renders a short piece through five factory presets (a bass,
                              electric piano, a pad, an arpeggio and a lead), one after the
                              other, and reports each section's level
)";
}
} // namespace PresetCommands
