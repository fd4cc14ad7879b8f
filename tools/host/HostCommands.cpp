/*
 * Carries out the subcommands of a command-line plug-in host. A table maps each command name to a
 * handler and to its valueless options; the dispatcher builds a CommandLine from them and returns
 * the handler's result. The handlers defined here take their options first, then load a plug-in or
 * read files, print what they find, and return 0 or the result of a CheckList. Wrong usage and
 * failed operations leave as UsageError and HostFailure exceptions, which the dispatcher lets
 * through to its caller.
 */
#include "HostCommands.h"

#include "FactoryPresets.h"

#include "AnalysisCommands.h"
#include "CheckList.h"
#include "CommandLine.h"
#include "AutomationCommands.h"
#include "ControllerCommands.h"
#include "CostCommands.h"
#include "EditorCommands.h"
#include "HostOptions.h"
#include "LibraryCommands.h"
#include "PluginHost.h"
#include "PluginState.h"
#include "PresetCommands.h"
#include "RenderChecks.h"
#include "SignalStats.h"
#include "WavFile.h"

#include <utility>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>

namespace
{
// These words also appear in the parameter listing, where they are compared as text with the cells
// of an --expect table. Changing them would make existing tables fail.
juce::String yesNo(bool value)
{
    return value ? "yes" : "no";
}

// Returns false and leaves value as it was for other text. The comparison is case-sensitive, so
// "Yes" is refused.
bool parseYesNo(const juce::String& text, bool& value)
{
    if (text == "yes" || text == "true" || text == "1")
        value = true;
    else if (text == "no" || text == "false" || text == "0")
        value = false;
    else
        return false;
    return true;
}

// Callers call prepare themselves: right after loading when they start from defaults, but only
// after restoreState in the commands that restore into a fresh instance.
std::unique_ptr<PluginHost> loadPlugin(const juce::String& bundlePath, const HostSettings& settings)
{
    return PluginHost::load(toFile(bundlePath), settings);
}

// Turns a decoding error into a HostFailure whose message starts with what, so the user can tell
// which file or which of several saved states did not decode.
PluginState decodeState(const juce::MemoryBlock& data, const juce::String& what)
{
    juce::String error;
    auto state = PluginState::decode(data, error);
    if (!state.has_value())
        throw HostFailure { what + ": " + error };
    return *state;
}

//==============================================================================
void printIdentity(const PluginIdentity& id)
{
    std::cout << "vendor: " << id.vendor << "\n";
    std::cout << "name: " << id.name << "\n";
    std::cout << "instance name: " << id.instanceName << "\n";
    std::cout << "version: " << id.version << "\n";
    std::cout << "category: " << id.category << "\n";
    std::cout << "identifier: " << id.identifier << "\n";
    std::cout << "instrument: " << yesNo(id.isInstrument) << "\n";
    std::cout << "input buses: " << id.inputBuses.size() << "\n";
    // Buses are numbered from 0, the same numbering that check-identity uses when it reports on
    // output bus 0.
    for (size_t i = 0; i < id.inputBuses.size(); ++i)
        std::cout << "input bus " << i << ": \"" << id.inputBuses[i].name << "\", " << id.inputBuses[i].channels
                  << " channel(s)" << (id.inputBuses[i].enabled ? "" : ", disabled") << "\n";
    std::cout << "output buses: " << id.outputBuses.size() << "\n";
    for (size_t i = 0; i < id.outputBuses.size(); ++i)
        std::cout << "output bus " << i << ": \"" << id.outputBuses[i].name << "\", " << id.outputBuses[i].channels
                  << " channel(s)" << (id.outputBuses[i].enabled ? "" : ", disabled") << "\n";
    std::cout << "accepts MIDI: " << yesNo(id.acceptsMidi) << "\n";
    std::cout << "produces MIDI: " << yesNo(id.producesMidi) << "\n";
    std::cout << "latency: " << id.latencySamples << " samples\n";
    std::cout << "tail: " << juce::String(id.tailSeconds, 6) << " s\n";
}

// Columns of the parameter listing, in order; `params --expect FILE` names a subset of them.
const juce::StringArray parameterColumns { "index", "id", "name", "default", "default_text", "steps",
                                           "discrete", "boolean", "automatable", "bypass", "label" };

// The cells must stay in the order of parameterColumns, because the table check finds a cell by
// its column's index in that list. A new column needs an entry in both places.
juce::StringArray parameterRow(const ParameterInfo& p)
{
    return { juce::String(p.index), p.id, p.name, formatValue(p.defaultValue), p.defaultText, juce::String(p.numSteps),
             yesNo(p.discrete), yesNo(p.boolean), yesNo(p.automatable), yesNo(p.bypass), p.label };
}

void printParameterTable(const std::vector<ParameterInfo>& params)
{
    std::cout << "parameters: " << params.size() << "\n";
    std::cout << parameterColumns.joinIntoString("\t") << "\n";
    for (const auto& p : params)
        std::cout << parameterRow(p).joinIntoString("\t") << "\n";
}

// Compares the listing with a tab-separated table whose first line names the columns to
// check (a subset of `parameterColumns`, "name" among them); each row names one parameter.
void checkParametersAgainstTable(const std::vector<ParameterInfo>& params, const juce::File& table, CheckList& checks)
{
    if (!table.existsAsFile())
        throw HostFailure { "expectation table not found: " + table.getFullPathName() };

    // From here on only the header and the parameter rows count: lines that are blank or hold only
    // whitespace go first, then those that start with #.
    juce::StringArray lines;
    table.readLines(lines);
    lines.removeEmptyStrings();
    // Walks backwards, so that removing a line does not shift the lines still to be visited.
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].startsWith("#"))
            lines.remove(i);
    if (lines.isEmpty())
        throw HostFailure { "expectation table is empty: " + table.getFullPathName() };

    // The empty quote set makes quotation marks ordinary characters. Two tabs in a row give an
    // empty cell, so a parameter without a label still has the right number of cells.
    const auto header = juce::StringArray::fromTokens(lines[0], "\t", "");
    const int nameColumn = header.indexOf("name");
    if (nameColumn < 0)
        throw HostFailure { "expectation table has no \"name\" column: " + table.getFullPathName() };
    // An unknown column stops the command before any row is read. The lookup by column name
    // further down relies on this, since it uses the index without testing it for -1.
    for (const auto& column : header)
        if (!parameterColumns.contains(column))
            throw HostFailure { "expectation table has an unknown column \"" + column + "\"" };

    for (int row = 1; row < lines.size(); ++row)
    {
        const auto cells = juce::StringArray::fromTokens(lines[row], "\t", "");
        // A malformed row throws and ends the command, because the table itself is unusable. A
        // value that merely differs becomes a failed check, and the remaining rows are still
        // compared.
        if (cells.size() != header.size())
            throw HostFailure { "line " + juce::String(row + 1) + " of the expectation table has "
                                + juce::String(cells.size()) + " cells, the header " + juce::String(header.size()) };
        const auto name = cells[nameColumn];
        // The name must match exactly, including case; if several parameters share it, the first
        // one is compared.
        const auto found = std::find_if(params.begin(), params.end(), [&](const auto& p) { return p.name == name; });
        if (found == params.end())
        {
            // A missing parameter counts as one failed check, and the rest of its row is skipped
            // because there is nothing to compare it with.
            checks.check(false, "parameter \"" + name + "\" exists");
            continue;
        }
        const auto actual = parameterRow(*found);
        for (int c = 0; c < header.size(); ++c)
        {
            const auto column = header[c];
            const auto value = actual[parameterColumns.indexOf(column)];
            // The default is compared as a number, within 1e-6, and not as text, so a cell of 0.5
            // agrees with a listing that prints more or fewer digits. The other columns must match
            // as text.
            if (column == "default")
            {
                double expected = 0.0;
                if (!parseDouble(cells[c], expected))
                    throw HostFailure { "default of \"" + name + "\" in the expectation table is not a number" };
                checks.check(std::abs(found->defaultValue - expected) <= 1e-6,
                             name + ": default is " + value + (std::abs(found->defaultValue - expected) <= 1e-6 ? "" : ", expected " + cells[c]));
            }
            else if (column != "name")
            {
                // The name column is left out, as the row was found by that name and the
                // comparison could not fail.
                checks.checkEqual(name + ": " + column, value, cells[c]);
            }
        }
    }
}

// "FRAME:CHANNEL=VALUE": the sample must equal VALUE within 1e-6.
void checkSample(const juce::AudioBuffer<float>& samples, const juce::String& expectation, CheckList& checks)
{
    // "1000:1=0.25" is split at the first colon and the first equals sign into frame 1000, channel
    // 1 and the value 0.25. Text that does not split and parse this way is a usage error.
    int frame = 0;
    int channel = 0;
    double expected = 0.0;
    if (!expectation.containsChar(':') || !expectation.containsChar('=')
        || !parseInt(expectation.upToFirstOccurrenceOf(":", false, false), frame)
        || !parseInt(expectation.fromFirstOccurrenceOf(":", false, false).upToFirstOccurrenceOf("=", false, false), channel)
        || !parseDouble(expectation.fromFirstOccurrenceOf("=", false, false), expected))
        throw UsageError { "--expect-sample expects FRAME:CHANNEL=VALUE, got \"" + expectation + "\"" };
    // A position outside the audio is a failed check, not a usage error: the option was well
    // formed, but the file is shorter or has fewer channels than expected.
    if (frame < 0 || frame >= samples.getNumSamples() || channel < 0 || channel >= samples.getNumChannels())
    {
        checks.check(false, "frame " + juce::String(frame) + " of channel " + juce::String(channel) + " exists");
        return;
    }
    // The buffer wants the channel first, the reverse of the order in the option's text.
    const float actual = samples.getSample(channel, frame);
    const bool ok = std::abs((double)actual - expected) <= 1e-6;
    checks.check(ok, "frame " + juce::String(frame) + " of channel " + juce::String(channel) + " is " + juce::String(actual, 6)
                         + (ok ? "" : ", expected " + juce::String(expected, 6)));
}

//==============================================================================
int commandInfo(CommandLine& cl)
{
    const auto settings = takeHostSettings(cl);
    // The number is how many positional arguments the command has. The handlers here call this
    // once their options have been taken and before they read a positional argument.
    cl.expectDone(1);
    auto host = loadPlugin(cl.getPositional(0), settings);
    host->prepare();
    printIdentity(host->getIdentity());
    std::cout << "parameters: " << host->getParameters().size() << "\n";
    std::cout << "parameters that cannot be automated (not listed): " << host->getNumUnlistedParameters() << "\n";
    return 0;
}

// Turns each option that was given into checks against the loaded plug-in. Properties without an
// option are not compared, so a caller can test just one of them.
int commandCheckIdentity(CommandLine& cl)
{
    const auto settings = takeHostSettings(cl);
    const auto vendor = cl.take("vendor");
    const auto name = cl.take("name");
    const auto version = cl.take("version");
    const auto category = cl.take("category");
    const auto inputs = cl.takeInt("inputs");
    const auto outputs = cl.takeInt("outputs");
    const auto outputName = cl.take("output-name");
    const auto outputChannels = cl.takeInt("output-channels");
    const auto midi = cl.take("midi");
    const auto latency = cl.takeInt("latency");
    const auto tail = cl.takeDouble("tail");
    cl.expectDone(1);

    // Parsed before the plug-in is loaded, so a mistyped value is reported at once as a usage
    // error.
    bool acceptsMidi = false;
    if (midi.has_value() && !parseYesNo(*midi, acceptsMidi))
        throw UsageError { "--midi expects yes or no" };

    auto host = loadPlugin(cl.getPositional(0), settings);
    host->prepare();
    const auto id = host->getIdentity();

    CheckList checks;
    if (vendor)
        checks.checkEqual("vendor", id.vendor, *vendor);
    // One option leads to two checks: the name of the plug-in's class and the name the instance
    // reports must both equal it.
    if (name)
    {
        checks.checkEqual("class name", id.name, *name);
        checks.checkEqual("instance name", id.instanceName, *name);
    }
    if (version)
        checks.checkEqual("version", id.version, *version);
    if (category)
        checks.checkEqual("category", id.category, *category);
    if (inputs)
        checks.checkEqual("number of input buses", (juce::int64)id.inputBuses.size(), *inputs);
    if (outputs)
        checks.checkEqual("number of output buses", (juce::int64)id.outputBuses.size(), *outputs);
    // Both options concern the first output bus only. The check for its existence turns a plug-in
    // without outputs into a failed check and guards the access to element 0.
    if (outputName || outputChannels)
    {
        checks.check(!id.outputBuses.empty(), "the plug-in has an output bus");
        if (!id.outputBuses.empty())
        {
            if (outputName)
                checks.checkEqual("output bus 0 name", id.outputBuses[0].name, *outputName);
            if (outputChannels)
                checks.checkEqual("output bus 0 channels", id.outputBuses[0].channels, *outputChannels);
        }
    }
    // Both sides go through yesNo, so "--midi 1" and "--midi true" compare as "yes".
    if (midi)
        checks.checkEqual("accepts MIDI", yesNo(id.acceptsMidi), yesNo(acceptsMidi));
    if (latency)
        checks.checkEqual("latency in samples", id.latencySamples, *latency);
    // The tail is a floating-point number of seconds, so it is compared within 1e-9 and not for
    // exact equality.
    if (tail)
        checks.check(std::abs(id.tailSeconds - *tail) < 1e-9,
                     "tail is " + juce::String(id.tailSeconds, 6) + " s" + (std::abs(id.tailSeconds - *tail) < 1e-9 ? "" : ", expected " + juce::String(*tail, 6)));
    return checks.finish("the plug-in's identity");
}

// Prints the whole listing before any check runs, so the actual values can be read even when the
// count or the table does not match.
int commandParams(CommandLine& cl)
{
    const auto settings = takeHostSettings(cl);
    const auto expectCount = cl.takeInt("expect-count");
    const auto expectTable = cl.take("expect");
    cl.expectDone(1);

    auto host = loadPlugin(cl.getPositional(0), settings);
    host->prepare();
    const auto params = host->getParameters();
    std::cout << "parameters that cannot be automated (not listed): " << host->getNumUnlistedParameters() << "\n";
    printParameterTable(params);

    CheckList checks;
    // This count covers the listed parameters only; those that cannot be automated are reported on
    // their own line above.
    if (expectCount)
        checks.checkEqual("number of parameters", (juce::int64)params.size(), *expectCount);
    if (expectTable)
        checkParametersAgainstTable(params, toFile(*expectTable), checks);
    return checks.finish("the parameter list");
}

// Renders MIDI through the plug-in into a WAV file and judges the result. RenderRequest holds the
// options that describe the input, SoundExpectations those that describe the wanted sound; this
// function joins the two, prints the report and writes the file.
int commandRender(CommandLine& cl)
{
    const auto settings = takeHostSettings(cl);
    const auto out = cl.take("out");
    auto request = RenderRequest::take(cl);
    const bool expectSilence = cl.takeFlag("expect-silence");
    const bool expectSound = cl.takeFlag("expect-sound");
    const auto soundExpectations = SoundExpectations::take(cl);
    cl.expectDone(1);

    // Both option errors are raised before anything is loaded, so they cost no plug-in start and
    // leave no file behind.
    if (!out)
        throw UsageError { "render needs --out FILE.wav" };
    if (expectSilence && expectSound)
        throw UsageError { "--expect-silence and --expect-sound exclude each other" };

    // Has to come first: the events, the source text and the transport used below are read from
    // the request after it has loaded them.
    request.load();
    const auto& events = request.events;
    const auto& source = request.source;
    const auto& transport = request.transport;
    const auto numFrames = request.getNumFrames(settings.sampleRate);
    // The request creates the instance here, unlike the commands that call loadPlugin.
    auto host = request.createHost(cl.getPositional(0), settings);

    std::cout << "source: " << source << " (" << events.getNumEvents() << " events)\n";
    std::cout << "rate: " << settings.sampleRate << " Hz, block: " << settings.blockSize << " frames\n";
    std::cout << "transport: " << transport.tempo << " BPM, " << transport.timeSigNumerator << "/" << transport.timeSigDenominator
              << ", start " << transport.startPpq << " ppq, " << (transport.playing ? "playing" : "stopped") << "\n";
    if (request.prerollSeconds > 0.0)
        std::cout << "pre-roll: " << request.prerollSeconds << " s of silence, dropped\n";
    for (const auto& [seconds, on] : request.bypassChanges)
        std::cout << "bypass " << (on ? "on" : "off") << " from the first block at or after " << seconds << " s\n";

    // Resolved only now because the points refer to parameters of this very instance. They are
    // passed to render below and must not be used once the host is gone.
    const auto automation = request.getAutomation(*host);
    for (const auto& point : automation)
        std::cout << "automation: " << point.parameter->getName(1024) << " = " << formatValue(point.value) << " ("
                  << point.parameter->getText(point.value, 1024) << ") at frame " << point.frame << "\n";
    const auto result = host->render(events, numFrames, transport, automation);
    // Measures result.numFrames frames, the same number that is written to the file, so the report
    // and the WAV describe the same audio.
    const auto stats = SignalStats::measure(result.audio, (int)result.numFrames);
    std::cout << "blocks: " << result.numBlocks << "\n";
    std::cout << "MIDI events sent: " << result.eventsSent << "\n";
    // Events beyond the end are only a warning: with a short --seconds, cutting a phrase off can
    // be intended, and the checks below do not look at this count.
    if (result.eventsBeyondEnd > 0)
        std::cout << "warning: " << result.eventsBeyondEnd << " MIDI event(s) lie beyond the end of the render and were not sent\n";
    printStats(stats, settings.sampleRate);

    // The file is written before the checks run, so a render that fails them can still be opened
    // and listened to.
    juce::String error;
    const auto outFile = toFile(*out);
    if (!WavFile::write(outFile, result.audio, (int)result.numFrames, settings.sampleRate, error))
        throw HostFailure { error };
    std::cout << "written: " << outFile.getFullPathName() << "\n";

    CheckList checks;
    // Runs whatever options were given; the silence and sound checks after it are made only on
    // request.
    checkRenderBasics(result, checks);
    if (expectSilence)
        checks.check(stats.isSilent(), "the output is silent");
    // Any peak above 0 passes, however quiet. A level in decibels is a matter for the sound
    // expectations checked next.
    if (expectSound)
        checks.check(stats.getPeak() > 0.0f, "the output is not silent");
    soundExpectations.check(result.audio, settings.sampleRate, events, checks);
    return checks.finish("the render");
}

// Needs no plug-in: reads a WAV file, prints its format and levels, and checks what the options
// ask for.
int commandWavInfo(CommandLine& cl)
{
    const auto frames = cl.takeInt("expect-frames");
    const auto rate = cl.takeDouble("expect-rate");
    const auto channels = cl.takeInt("expect-channels");
    const bool expectSilence = cl.takeFlag("expect-silence");
    const bool expectSound = cl.takeFlag("expect-sound");
    const auto sampleChecks = cl.takeAll("expect-sample");
    cl.expectDone(1);

    WavData wav;
    juce::String error;
    if (!WavFile::read(toFile(cl.getPositional(0)), wav, error))
        throw HostFailure { error };

    // Measures the whole file, from the first to the last frame it holds.
    const auto stats = SignalStats::measure(wav.samples, wav.samples.getNumSamples());
    std::cout << "rate: " << wav.sampleRate << " Hz\n";
    std::cout << "bits: " << (int)wav.bitsPerSample << "\n";
    printStats(stats, wav.sampleRate);

    CheckList checks;
    if (frames)
        checks.checkEqual("number of frames", stats.frames, *frames);
    // The rate is compared exactly, without a tolerance: 44100 passes only for a file that says
    // 44100.
    if (rate)
        checks.check(wav.sampleRate == *rate, "sample rate is " + juce::String(wav.sampleRate) + " Hz" + (wav.sampleRate == *rate ? "" : ", expected " + juce::String(*rate)));
    if (channels)
        checks.checkEqual("number of channels", wav.samples.getNumChannels(), *channels);
    if (expectSilence)
        checks.check(stats.isSilent(), "the file is silent");
    // Both conditions are needed: a file may have a peak above 0 and still contain values that are
    // not finite.
    if (expectSound)
        checks.check(stats.isFinite() && stats.getPeak() > 0.0f, "the file holds finite, non-silent audio");
    // The option may be repeated; each occurrence is checked on its own, and a malformed one ends
    // the command with a usage error.
    for (const auto& expectation : sampleChecks)
        checkSample(wav.samples, expectation, checks);
    return checks.finish(cl.getPositional(0));
}

// Sets parameters on a fresh instance and writes its state to a file, then prints the values that
// went into it.
int commandStateSave(CommandLine& cl)
{
    const auto settings = takeHostSettings(cl);
    const auto out = cl.take("out");
    const auto parameters = ParameterSettings::take(cl);
    cl.expectDone(1);
    if (!out)
        throw UsageError { "state-save needs --out FILE" };

    auto host = loadPlugin(cl.getPositional(0), settings);
    host->prepare();
    // The parameters are set on a prepared instance, and settle runs before the save, so that the
    // saved state holds the changed values.
    parameters.applyTo(*host);
    host->settle();
    const auto state = host->saveState();
    // The decoded result is not needed. The call is there to throw when the state cannot be
    // decoded, before a file is written.
    decodeState(state, "the saved state");

    juce::String error;
    if (!writeFile(toFile(*out), state, error))
        throw HostFailure { error };
    std::cout << "state: " << (int)state.getSize() << " bytes written to " << toFile(*out).getFullPathName() << "\n";
    printParameterValues(host->getParameters());
    return 0;
}

// Restores a state from a file, or from a bare text wrapped as a state, and shows the values the
// plug-in then reports.
int commandStateLoad(CommandLine& cl)
{
    const auto settings = takeHostSettings(cl);
    const auto in = cl.take("in");
    const auto processorText = cl.take("processor-text");
    const auto out = cl.take("out");
    cl.expectDone(1);
    // The two sides are equal when both options are given or when neither is, so this demands
    // exactly one of them.
    if (in.has_value() == processorText.has_value())
        throw UsageError { "state-load needs --in FILE or --processor-text FILE" };

    juce::MemoryBlock state;
    juce::String source;
    if (in)
    {
        // Unlike state-dump, which reads the raw bytes itself, this goes through the shared reader
        // for state files.
        state = readStateFile(*in);
        source = toFile(*in).getFullPathName();
    }
    else
    {
        // The file's bytes become the plug-in's own state as JUCE's copyXmlToBinary wraps a
        // document (magic number, length, text, zero byte), unparsed: hostile texts reach the
        // plug-in as they are.
        juce::MemoryBlock text;
        juce::String error;
        if (!readFile(toFile(*processorText), text, error))
            throw HostFailure { error };
        juce::MemoryBlock processorData;
        // False makes the stream start at the beginning of the block instead of appending to what
        // it holds.
        juce::MemoryOutputStream stream(processorData, false);
        // Both integers are written in little-endian order. The length counts the text without its
        // closing zero byte, so a text of 100 bytes gives a block of 4 + 4 + 100 + 1 = 109 bytes.
        stream.writeInt(0x21324356);
        stream.writeInt((int)text.getSize());
        stream.write(text.getData(), text.getSize());
        stream.writeByte(0);
        // While writing, the stream may make the block larger than its contents. The flush trims
        // it to the bytes written; without it, the wrapped data could end in surplus bytes.
        stream.flush();
        state = PluginHost::wrapProcessorData(processorData);
        source = "the text of " + toFile(*processorText).getFullPathName();
    }

    auto host = loadPlugin(cl.getPositional(0), settings);
    // The state goes in before prepare, so the instance is prepared with the restored values
    // already in place. state-restore-same covers the other case, a restore into an instance that
    // is already running.
    host->restoreState(state);
    host->prepare();
    host->settle();
    std::cout << "state: " << (int)state.getSize() << " bytes restored from " << source << "\n";
    printParameterValues(host->getParameters());
    // Saving again lets the caller compare the output with the input, for instance with
    // state-compare.
    if (out)
    {
        const auto saved = host->saveState();
        juce::String error;
        if (!writeFile(toFile(*out), saved, error))
            throw HostFailure { error };
        std::cout << "saved again: " << (int)saved.getSize() << " bytes written to " << toFile(*out).getFullPathName() << "\n";
    }
    return 0;
}

// What a validator does: set values, save, set other values, restore into the same instance.
// Every parameter must then report exactly the value it had when the state was saved.
int commandStateRestoreSame(CommandLine& cl)
{
    const auto settings = takeHostSettings(cl);
    const auto parameters = ParameterSettings::take(cl);
    // The seed defaults to 1, so repeated runs without the option use the same seed.
    const auto thenRandom = cl.takeInt("then-random").value_or(1);
    cl.expectDone(1);

    auto host = loadPlugin(cl.getPositional(0), settings);
    host->prepare();
    parameters.applyTo(*host);
    host->settle();
    // The values and the state are both taken after this wait, with no change between them, so the
    // list shows what the state should contain.
    PluginHost::idle(100);
    const auto saved = host->getParameters();
    const auto state = host->saveState();

    // Moves the parameters away from the saved values. Without this step, a restore that did
    // nothing would pass.
    host->randomiseParameters(thenRandom);
    host->settle();
    PluginHost::idle(100);
    host->restoreState(state);
    host->settle();
    const auto restored = host->getParameters();

    CheckList checks;
    // A changed number of parameters is a failure of its own; the loop below then compares only as
    // many as both lists have.
    checks.checkEqual("number of parameters after restore", (juce::int64)restored.size(), (juce::int64)saved.size());
    int mismatched = 0;
    // Parameters are paired by position. The test inside is written as "not within the tolerance",
    // so a value that is not a number counts as a mismatch too.
    for (size_t i = 0; i < juce::jmin(saved.size(), restored.size()); ++i)
    {
        // Within one step of 0.001: continuous values travel as plain values in the state and
        // come back in the plug-in's normalised steps; a switch at 0.22 read back as 0 fails.
        if (!(std::abs(saved[i].value - restored[i].value) <= 1e-3f))
        {
            ++mismatched;
            checks.check(false, "parameter " + saved[i].name + " was " + formatValue(saved[i].value) + " \"" + saved[i].valueText
                                    + "\" when saved, " + formatValue(restored[i].value) + " \"" + restored[i].valueText + "\" after the restore");
        }
    }
    // Each mismatch has already been reported by itself; this line adds the overall verdict and
    // gives a successful run something to show.
    checks.check(mismatched == 0, "every parameter reports the saved value after the restore");
    return checks.finish("the restore into the same instance");
}

// Works on the file alone, without a plug-in. A file that cannot be decoded ends the command with
// a failure that starts with the path as it was typed.
int commandStateDump(CommandLine& cl)
{
    cl.expectDone(1);
    juce::MemoryBlock data;
    juce::String error;
    if (!readFile(toFile(cl.getPositional(0)), data, error))
        throw HostFailure { error };
    std::cout << "file: " << (int)data.getSize() << " bytes\n" << describeState(decodeState(data, cl.getPositional(0)));
    return 0;
}

int commandStateCompare(CommandLine& cl)
{
    cl.expectDone(2);
    juce::MemoryBlock a, b;
    juce::String error;
    // The second file is read only if the first one succeeded, so the error text belongs to the
    // file that failed.
    if (!readFile(toFile(cl.getPositional(0)), a, error) || !readFile(toFile(cl.getPositional(1)), b, error))
        throw HostFailure { error };
    const auto stateA = decodeState(a, cl.getPositional(0));
    const auto stateB = decodeState(b, cl.getPositional(1));

    CheckList checks;
    // An empty description means that the two states are equal; otherwise its text is shown in
    // brackets after the failed check.
    const auto componentDifference = describeDifference(stateA.component, stateB.component);
    checks.check(componentDifference.isEmpty(), "the plug-in component states are identical" + (componentDifference.isEmpty() ? juce::String() : " (" + componentDifference + ")"));
    // The edit controller's state is reported, not checked: JUCE plug-ins keep theirs empty,
    // and the component state is what the processor restores from.
    const auto controllerDifference = describeDifference(stateA.controller, stateB.controller);
    std::cout << "controller states: " << (controllerDifference.isEmpty() ? juce::String("identical") : controllerDifference) << "\n";
    return checks.finish("the two states");
}

// Save from one instance, restore into a fresh one, save again and restore into a third.
// The restored values must match the ones the host set (a state that drops a parameter shows
// here), a second restore must give exactly the same values, and saving a restored state must
// give the same bytes again (a restore that falls back to defaults shows there).
int commandStateRoundtrip(CommandLine& cl)
{
    const auto settings = takeHostSettings(cl);
    const auto parameters = ParameterSettings::take(cl);
    // The tolerance applies to normalised values. With the default of 0.001, a value set to 0.5003
    // and restored as 0.5 counts as kept.
    const auto tolerance = cl.takeDouble("tolerance").value_or(1e-3);
    const auto keep = cl.take("keep");
    cl.expectDone(1);
    // The negated form also refuses a value that is not a number. 0 is allowed and demands equal
    // values; 1 is not, because between normalised values it would accept any difference.
    if (!(tolerance >= 0.0 && tolerance < 1.0))
        throw UsageError { "--tolerance must be in 0..1" };

    const auto bundle = cl.getPositional(0);

    auto first = loadPlugin(bundle, settings);
    first->prepare();
    parameters.applyTo(*first);
    first->settle();
    // Read back from the plug-in after settling, so the comparison starts from what it reports and
    // not from what the options asked for.
    const auto valuesSet = first->getParameters();
    const auto stateA = first->saveState();
    // The first instance is gone before the next one is loaded, so the restored values can come
    // only from the saved bytes.
    first.reset();

    // A fresh instance restored from a state: its values and the state it saves again.
    const auto restoreInFreshInstance = [&](const juce::MemoryBlock& state)
    {
        // The instance exists only during this call. Its values and its state are returned as a
        // pair, since nothing can be read from it afterwards.
        auto plugin = loadPlugin(bundle, settings);
        plugin->restoreState(state);
        plugin->prepare();
        plugin->settle();
        return std::make_pair(plugin->getParameters(), plugin->saveState());
    };
    // The chain is: the first instance saves stateA, the second restores it and saves stateB, the
    // third restores stateB. The state saved by the third is dropped, as only its values are
    // compared.
    const auto [valuesRestored, stateB] = restoreInFreshInstance(stateA);
    const auto valuesRestoredTwice = restoreInFreshInstance(stateB).first;

    // The files are written before the checks, so both states are at hand for state-dump or
    // state-compare when the round trip fails.
    if (keep)
    {
        juce::String error;
        const auto folder = toFile(*keep);
        if (!writeFile(folder.getChildFile("saved.state"), stateA, error) || !writeFile(folder.getChildFile("resaved.state"), stateB, error))
            throw HostFailure { error };
        std::cout << "states kept in " << folder.getFullPathName() << "\n";
    }

    std::cout << "state: " << (int)stateA.getSize() << " bytes\n";
    printParameterValues(valuesRestored);

    CheckList checks;
    checks.checkEqual("number of parameters after restore", (juce::int64)valuesRestored.size(), (juce::int64)valuesSet.size());
    int mismatched = 0;
    // The lists are paired by position up to the shorter length; a difference in length has
    // already failed in the check above.
    for (size_t i = 0; i < juce::jmin(valuesSet.size(), valuesRestored.size()); ++i)
    {
        const auto& before = valuesSet[i];
        const auto& after = valuesRestored[i];
        // The plug-in may snap a value to its own steps (an integer parameter looks continuous
        // to a VST3 host), so a value that displays the same as the saved one counts as kept.
        const bool kept = std::abs(before.value - after.value) <= tolerance || before.valueText == after.valueText;
        // Besides the value, the id at this position must match. A switch set to 0.22 that returns
        // as 0 is still kept if both values display the same text.
        if (before.id != after.id || !kept)
        {
            ++mismatched;
            checks.check(false, "parameter " + before.name + " (" + before.id + ") saved as " + formatValue(before.value)
                                    + " restored as " + formatValue(after.value) + " \"" + after.valueText + "\"");
        }
        // No tolerance here: the second instance has already snapped its values, so restoring them
        // once more must not move them again. The size test covers a third instance that lists
        // fewer parameters.
        if (i < valuesRestoredTwice.size() && valuesRestoredTwice[i].value != after.value)
        {
            ++mismatched;
            checks.check(false, "parameter " + after.name + " restored as " + formatValue(after.value)
                                    + " but as " + formatValue(valuesRestoredTwice[i].value) + " from the re-saved state");
        }
    }
    // One parameter can add 2 to the count, by failing against the set value and against the
    // second restore, so only zero has a meaning here.
    checks.check(mismatched == 0, "every parameter value survives save and restore");

    // Either state may fail to decode, which throws instead of failing a check. The labels tell
    // the two apart in the message.
    const auto decodedA = decodeState(stateA, "the first saved state");
    const auto decodedB = decodeState(stateB, "the re-saved state");
    // Compares the component parts only; the controller part is left out here without a report.
    const auto difference = describeDifference(decodedA.component, decodedB.component);
    checks.check(difference.isEmpty(), "the re-saved component state equals the saved one" + (difference.isEmpty() ? juce::String() : " (" + difference + ")"));
    return checks.finish("the state round trip");
}

// Takes no bundle, because the preset archive is linked into the host itself. The printed names
// are in the form that --preset accepts.
int commandPresets(CommandLine& cl)
{
    cl.expectDone(0);
    for (const auto& name : FactoryPresets::list())
        std::cout << name << "\n";
    return 0;
}

// One entry of the command table. The flags are the options that stand without a value, such as
// --expect-silence; the names a handler asks for with takeFlag have to be listed here.
struct Command
{
    std::function<int(CommandLine&)> run;
    juce::StringArray flags;
};

// The table is built at the first call and then kept, so the returned reference stays valid. The
// render commands also list flags that the shared option readers take, such as "stopped".
const std::map<juce::String, Command>& getCommands()
{
    static const std::map<juce::String, Command> commands {
        { "info", { commandInfo, {} } },
        { "check-identity", { commandCheckIdentity, {} } },
        { "params", { commandParams, {} } },
        { "render", { commandRender, { "expect-silence", "expect-sound", "expect-notes", "stopped" } } },
        { "wav-info", { commandWavInfo, { "expect-silence", "expect-sound" } } },
        { "presets", { commandPresets, {} } },
        { "state-save", { commandStateSave, {} } },
        { "state-load", { commandStateLoad, {} } },
        { "state-dump", { commandStateDump, {} } },
        { "state-compare", { commandStateCompare, {} } },
        { "state-roundtrip", { commandStateRoundtrip, {} } },
        { "state-restore-same", { commandStateRestoreSame, {} } },
        { "controller-values", { ControllerCommands::controllerValues, {} } },
        { "analyse", { AnalysisCommands::analyse, {} } },
        { "compare-wav", { AnalysisCommands::compareWav, { "levels-only" } } },
        { "render-matrix", { AnalysisCommands::renderMatrix, { "expect-notes", "stopped", "levels-only" } } },
        { "editor", { EditorCommands::editor, { "automate" } } },
        { "preset-library", { PresetCommands::presetLibrary, {} } },
        { "demo-piece", { PresetCommands::demoPiece, {} } },
        { "library-measure", { LibraryCommands::measure, {} } },
        { "library-pairs", { LibraryCommands::pairs, {} } },
        { "cost", { CostCommands::cost, { "defaults", "same-settings" } } },
        { "load-cost", { CostCommands::loadCost, {} } },
        { "automate", { AutomationCommands::automate, {} } },
    };
    return commands;
}
} // namespace

namespace HostCommands
{
// Returns -1 for an unknown command, a value apart from the exit codes 0, 1 and 2, so that the
// caller can tell it from the result of a handler.
int run(const juce::String& command, const juce::StringArray& args)
{
    const auto& commands = getCommands();
    const auto found = commands.find(command);
    if (found == commands.end())
        return -1;
    // The command line can be parsed only now, because the flags it needs depend on the command
    // that was found.
    CommandLine cl(args, found->second.flags);
    return found->second.run(cl);
}

// Joins the text for the commands defined here with the usage texts of the other command groups,
// and closes with the options they share. It is not derived from the command table, so a new
// command has to be described by hand.
juce::String getUsage()
{
    // A raw string: line breaks and spaces are printed as they stand, and quotation marks need no
    // escape. A closing parenthesis directly followed by a quotation mark would end it.
    return R"(QuarzelHost: a headless VST3 host.

usage: QuarzelHost COMMAND ARGUMENTS [OPTIONS]

  info BUNDLE                 identity: vendor, name, version, category, buses, MIDI, latency, tail
  check-identity BUNDLE [--vendor S] [--name S] [--version S] [--category S] [--inputs N]
                 [--outputs N] [--output-name S] [--output-channels N] [--midi yes|no]
                 [--latency N] [--tail SECONDS]
                              fails unless every given property matches
  params BUNDLE [--expect-count N] [--expect TABLE.tsv]
                              lists the host parameters a DAW can automate and the bypass
                              (tab-separated); TABLE names the columns to check in its first
                              line, one parameter per row
  render BUNDLE --out FILE.wav [--midi FILE.mid | --phrase demo|note|chord|mpe|mpe-expression|
                 mpe-bend|mpe-plain|none]
                 [--midi-event TIME:BYTES ...]
                 [--seconds S | --tail S] [--tempo BPM] [--timesig N/D] [--start-ppq Q]
                 [--stopped] [--state FILE] [--preset PACK/NAME] [--param NAME=VALUE ...]
                 [--param-text NAME=TEXT ...] [--random-params SEED] [--preroll S]
                 [--bypass SECONDS:0|1 ...] [--automation TIME:NAME=VALUE ...]
                 [--automation-text TIME:NAME=TEXT ...] [--expect-silence | --expect-sound]
                 [--expect-notes] [--sound-floor DB] [--expect-silence-after S]
                              renders MIDI (default: the demo phrase) to a 32-bit float WAV,
                              reports peak and RMS, fails on non-finite output or MIDI left
                              in a block; --midi-event adds one message at TIME seconds, given
                              as hex bytes, e.g. 0.5:E2,00,50 (alone they replace the default
                              phrase); --expect-notes: every note's span is above the floor
                              (-60 dBFS); --expect-silence-after: all 0 from S seconds after
                              the last MIDI event; --preroll renders S seconds of silence on
                              the stopped transport before, and drops them, so parameter
                              changes have settled when the MIDI starts; --preset loads a
                              factory preset (after --state, before the parameter settings);
                              --bypass switches the host's bypass on (1) or off (0) before the
                              first block that starts at or after SECONDS, as DAW automation;
                              --automation changes a parameter at TIME seconds into the render,
                              handed over with the block that holds that frame, as a DAW's
                              automation reaches a VST3 plug-in
  presets                     lists the factory presets as PACK/NAME
  wav-info FILE.wav [--expect-frames N] [--expect-rate HZ] [--expect-channels N]
                 [--expect-silence | --expect-sound] [--expect-sample FRAME:CHANNEL=VALUE ...]
  state-save BUNDLE --out FILE [--param NAME=VALUE ...] [--param-text NAME=TEXT ...]
                 [--param-unchecked NAME=VALUE ...]
                 [--random-params SEED]
  state-load BUNDLE (--in FILE | --processor-text FILE) [--out FILE]
                              restores a state (or a text as the plug-in's own state) into a
                              fresh instance, prints the values, saves the state again
  state-restore-same BUNDLE [--param ...] [--random-params SEED] [--then-random SEED]
                              save, set other random values, restore into the same instance:
                              every value must be the saved one
  state-dump FILE             shows what a saved state holds
  state-compare FILE_A FILE_B fails unless the plug-in component states are identical
  state-roundtrip BUNDLE [--param ...] [--param-text ...] [--random-params SEED]
                 [--tolerance T] [--keep FOLDER]
                              save, restore into fresh instances, compare values and bytes
)" + ControllerCommands::getUsage() + AnalysisCommands::getUsage() + EditorCommands::getUsage() + PresetCommands::getUsage() + LibraryCommands::getUsage() + CostCommands::getUsage() + AutomationCommands::getUsage() + R"(
Options for every command that loads the plug-in: --rate HZ (48000), --block FRAMES (512),
--channels 1|2 (the plug-in's default layout). BUNDLE is the .vst3 folder or a path inside it.
Parameter values are normalised (0..1); NAME is a parameter's name or id.
Exit codes: 0 success, 1 a check failed or the plug-in could not be used, 2 usage error.
)";
}
} // namespace HostCommands
