/*
 * Turns command-line options into checked settings, and those into a plug-in instance ready to
 * render. For a render, `take` pulls options out of the `CommandLine` and rejects bad values with
 * `UsageError`, `load` then fills `events`, `source` and `state`, and `createHost` builds an
 * instance from the result. `load` has to run before the length is asked for or a host is created,
 * because both read what it filled in. `getAutomation` comes last, since it resolves names against
 * an existing host.
 */
#include "HostOptions.h"

#include "FactoryPresets.h"

#include "MidiPhrases.h"
#include "PluginState.h"

#include <cmath>

// An absolute path passes through unchanged, because `getChildFile` ignores the parent directory
// for one.
juce::File toFile(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// Options that are not given leave the defaults of `HostSettings` in place.
HostSettings takeHostSettings(CommandLine& cl)
{
    HostSettings s;
    if (auto rate = cl.takeDouble("rate"))
    {
        // Written as a negated range so that NaN, which fails every comparison, is rejected too.
        if (!(*rate >= 8000.0 && *rate <= 384000.0))
            throw UsageError { "--rate must be between 8000 and 384000 Hz" };
        s.sampleRate = *rate;
    }
    if (auto block = cl.takeInt("block"))
    {
        if (*block < 1 || *block > 65536)
            throw UsageError { "--block must be between 1 and 65536 frames" };
        s.blockSize = *block;
    }
    if (auto channels = cl.takeInt("channels"))
    {
        if (*channels < 1 || *channels > 2)
            throw UsageError { "--channels must be 1 (mono) or 2 (stereo)" };
        s.outputChannels = *channels;
    }
    return s;
}

juce::MemoryBlock readStateFile(const juce::String& path)
{
    juce::MemoryBlock data;
    juce::String error;
    if (!readFile(toFile(path), data, error))
        throw HostFailure { error };
    // Decoding serves only as a check; the caller gets the file's bytes as they were read.
    if (!PluginState::decode(data, error).has_value())
        throw HostFailure { path + ": " + error };
    return data;
}

ParameterSettings ParameterSettings::take(CommandLine& cl)
{
    ParameterSettings p;
    p.normalised = cl.takeAll("param");
    p.texts = cl.takeAll("param-text");
    p.unchecked = cl.takeAll("param-unchecked");
    p.randomSeed = cl.takeInt("random-params");
    return p;
}

// The groups run in this fixed order whatever their order on the command line, so unchecked values
// are sent after the normalised and text ones.
void ParameterSettings::applyTo(PluginHost& host) const
{
    if (randomSeed.has_value())
        host.randomiseParameters(*randomSeed);
    for (const auto& s : normalised)
        host.applyParameterSetting(s, false);
    for (const auto& s : texts)
        host.applyParameterSetting(s, true);
    for (const auto& s : unchecked)
        host.applyUncheckedValue(s);
}

RenderRequest RenderRequest::take(CommandLine& cl)
{
    RenderRequest r;
    r.midiPath = cl.take("midi");
    r.phrase = cl.take("phrase");
    r.eventTexts = cl.takeAll("midi-event");
    r.seconds = cl.takeDouble("seconds");
    r.tail = cl.takeDouble("tail");
    r.statePath = cl.take("state");
    r.preset = cl.take("preset");
    r.parameters = ParameterSettings::take(cl);
    r.automation = cl.takeAll("automation");
    r.automationTexts = cl.takeAll("automation-text");
    if (auto preroll = cl.takeDouble("preroll"))
    {
        if (!(*preroll >= 0.0 && *preroll <= 60.0))
            throw UsageError { "--preroll must be between 0 and 60 seconds" };
        r.prerollSeconds = *preroll;
    }

    if (auto tempo = cl.takeDouble("tempo"))
    {
        if (!(*tempo >= 1.0 && *tempo <= 999.0))
            throw UsageError { "--tempo must be between 1 and 999 BPM" };
        r.transport.tempo = *tempo;
    }
    if (auto timeSig = cl.take("timesig"))
        if (!parseTimeSignature(*timeSig, r.transport.timeSigNumerator, r.transport.timeSigDenominator))
            throw UsageError { "--timesig expects N/D, e.g. 4/4 or 7/8" };
    if (auto startPpq = cl.takeDouble("start-ppq"))
    {
        // There is no upper limit here, so infinity has to be excluded explicitly.
        if (!std::isfinite(*startPpq) || *startPpq < 0.0)
            throw UsageError { "--start-ppq must be a position >= 0 in quarter notes" };
        r.transport.startPpq = *startPpq;
    }
    r.transport.playing = !cl.takeFlag("stopped");
    for (const auto& text : cl.takeAll("bypass"))
    {
        double seconds = 0.0;
        // Splits at the first colon: "2.5:1" gives 2.5 seconds and state "1", while "2.5:1:0"
        // leaves "1:0" as the state and is refused.
        const auto state = text.fromFirstOccurrenceOf(":", false, false).trim();
        if (!text.containsChar(':') || !parseDouble(text.upToFirstOccurrenceOf(":", false, false), seconds)
            || !(seconds >= 0.0 && seconds <= 600.0) || (state != "0" && state != "1"))
            throw UsageError { "--bypass expects SECONDS:0 or SECONDS:1 with 0 <= SECONDS <= 600, got \"" + text + "\"" };
        r.bypassChanges.emplace_back(seconds, state == "1");
    }

    if (r.midiPath && r.phrase)
        throw UsageError { "give either --midi or --phrase, not both" };
    if (r.seconds && r.tail)
        throw UsageError { "give either --seconds (total length) or --tail (after the last event), not both" };
    if (r.seconds && !(*r.seconds > 0.0 && *r.seconds <= 600.0))
        throw UsageError { "--seconds must be above 0 and at most 600" };
    if (r.tail && !(*r.tail >= 0.0 && *r.tail <= 600.0))
        throw UsageError { "--tail must be between 0 and 600 seconds" };
    // A malformed message is a wrong command line: report it before anything is loaded.
    for (const auto& text : r.eventTexts)
    {
        // The parsed message is thrown away; `load` parses the same text again to build the
        // events.
        juce::MidiMessage message;
        juce::String error;
        if (!MidiPhrases::parseEvent(text, message, error))
            throw UsageError { error };
    }
    return r;
}

void RenderRequest::load()
{
    events.clear();
    if (midiPath)
    {
        juce::String error;
        if (!MidiPhrases::loadMidiFile(toFile(*midiPath), transport.tempo, events, error))
            throw HostFailure { error };
        source = "MIDI file " + *midiPath;
    }
    else if (phrase || eventTexts.isEmpty())
    {
        // Single events alone replace the default phrase; with --phrase they add to it.
        const auto name = phrase.value_or("demo");
        // The tempo goes into building the phrase, so `transport` must be final before `load`
        // runs.
        if (!MidiPhrases::buildPhrase(name, transport.tempo, events))
            throw UsageError { "unknown phrase \"" + name + "\" (known: " + MidiPhrases::getPhraseNames().joinIntoString(", ") + ")" };
        source = "phrase " + name;
    }

    if (!eventTexts.isEmpty())
    {
        std::vector<juce::MidiMessage> messages;
        for (const auto& text : eventTexts)
        {
            juce::MidiMessage message;
            juce::String error;
            if (!MidiPhrases::parseEvent(text, message, error))
                throw UsageError { error };
            messages.push_back(message);
        }
        MidiPhrases::addEvents(events, messages);
        // `source` is still empty when single events stand alone, giving "2 single event(s)";
        // after a phrase it reads "phrase demo and 2 single event(s)".
        source += juce::String(source.isEmpty() ? "" : " and ") + juce::String((int)messages.size()) + " single event(s)";
    }

    if (statePath)
        state = readStateFile(*statePath);
}

// With the last event at 4 s and neither option given, the result is 5 s. An explicit --seconds
// ignores the events, so it can end the render before the last one.
double RenderRequest::getLengthSeconds() const
{
    return seconds ? *seconds : MidiPhrases::getEndTime(events) + tail.value_or(1.0);
}

juce::int64 RenderRequest::getNumFrames(double sampleRate) const
{
    // Rounds to the nearest frame: 0.5 s at 44100 Hz is 22050 frames. A length under half a frame
    // becomes 0 and is refused below.
    const auto numFrames = (juce::int64)std::llround(getLengthSeconds() * sampleRate);
    if (numFrames < 1)
        throw UsageError { "the render would be empty; give --seconds or a longer --tail" };
    return numFrames;
}

// Each call loads a separate instance and leaves the request unchanged, so one request can set up
// several hosts alike.
std::unique_ptr<PluginHost> RenderRequest::createHost(const juce::String& bundlePath, const HostSettings& settings) const
{
    auto host = PluginHost::load(toFile(bundlePath), settings);
    if (state)
        host->restoreState(*state);
    host->prepare();
    // The preset is loaded before the parameter settings, so that explicit --param values are
    // applied on top of it.
    if (preset)
        FactoryPresets::load(*host, *preset);
    parameters.applyTo(*host);

    const auto prerollFrames = (juce::int64)std::llround(prerollSeconds * settings.sampleRate);
    if (prerollFrames > 0)
    {
        // Only a copy is stopped; the request's own transport keeps its playing flag for the real
        // render.
        auto stopped = transport;
        stopped.playing = false;
        host->render({}, prerollFrames, stopped);
    }

    if (!bypassChanges.empty())
    {
        // Looked up only when --bypass was given, so a plug-in without this parameter still works
        // otherwise. The pointer belongs to this instance, which is why the changes are built per
        // host.
        auto* bypass = host->getInstance().getBypassParameter();
        if (bypass == nullptr)
            throw HostFailure { "the plug-in has no bypass parameter" };
        std::vector<PluginHost::ScheduledChange> changes;
        // Seconds become frame positions at the host's sample rate: "0.5:1" at 48000 Hz is value
        // 1.0 at frame 24000.
        for (const auto& [seconds, on] : bypassChanges)
            changes.push_back({ (juce::int64)std::llround(seconds * settings.sampleRate), bypass, on ? 1.0f : 0.0f });
        host->setScheduledChanges(std::move(changes));
    }
    return host;
}

// Points come out in command-line order within each option, all --automation entries before the
// --automation-text ones, and are not sorted by time here.
std::vector<AutomationPoint> RenderRequest::getAutomation(const PluginHost& host) const
{
    std::vector<AutomationPoint> points;
    for (const auto& text : automation)
        points.push_back(host.parseAutomationPoint(text, false));
    for (const auto& text : automationTexts)
        points.push_back(host.parseAutomationPoint(text, true));
    return points;
}
