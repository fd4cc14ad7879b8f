/*
 * Loads a VST3 plug-in through JUCE, sets its parameters, renders MIDI through it block by block
 * and saves or restores its state. A bundle path becomes a description, the description an
 * instance, and prepare() has to run before render() or settle(), which throw otherwise. Parameter
 * texts share one lookup by name or id, and timed changes become frames that render() compares
 * with block bounds. Short runs of the message loop after creation, preparation, settling,
 * restoring and destruction deliver what JUCE posted. Malformed text throws UsageError; a failing
 * bundle or plug-in throws HostFailure.
 */
#include "PluginHost.h"

#include "CommandLine.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace
{
// A null bus gives the defaults: no name, 0 channels, disabled.
BusInfo describeBus(const juce::AudioProcessor::Bus* bus)
{
    BusInfo info;
    if (bus != nullptr)
    {
        info.name = bus->getName();
        info.channels = bus->getNumberOfChannels();
        info.enabled = bus->isEnabled();
    }
    return info;
}

// Falls back to the decimal index when the instance has no hosted parameter there. The listing and
// findParameter() both use this, so a printed id can be typed back in.
juce::String parameterId(const juce::AudioPluginInstance& instance, int index, const juce::AudioProcessorParameter& p)
{
    if (auto* hosted = instance.getHostedParameter(index))
        return hosted->getParameterID();
    return juce::String(p.getParameterIndex());
}
} // namespace

juce::String formatValue(float value)
{
    return juce::String(value, 6);
}

void printParameterValues(const std::vector<ParameterInfo>& params)
{
    std::cout << "parameters: " << params.size() << "\n";
    std::cout << "index\tid\tname\tvalue\ttext\n";
    for (const auto& p : params)
        std::cout << p.index << "\t" << p.id << "\t" << p.name << "\t" << formatValue(p.value) << "\t" << p.valueText << "\n";
}

// Climbs from the path towards the root, so the innermost .vst3 folder wins. A plain file ending
// in .vst3 does not count: for Synth.vst3/Contents/x86_64-win/Synth.vst3 the climb goes on to the
// outer folder.
juce::File PluginHost::findBundle(const juce::File& path)
{
    for (auto f = path; f.getFullPathName().isNotEmpty(); f = f.getParentDirectory())
    {
        if (f.isDirectory() && f.hasFileExtension(".vst3"))
            return f;
        // The root is its own parent, so without this stop the loop would never end.
        if (f == f.getParentDirectory())
            break;
    }
    return {};
}

std::unique_ptr<PluginHost> PluginHost::load(const juce::File& bundleOrInside, const HostSettings& hostSettings)
{
    return create(describe(bundleOrInside), hostSettings);
}

juce::PluginDescription PluginHost::describe(const juce::File& bundleOrInside)
{
    if (!bundleOrInside.exists())
        throw HostFailure { "plug-in bundle not found: " + bundleOrInside.getFullPathName() };

    const auto bundle = findBundle(bundleOrInside);
    if (bundle == juce::File())
        throw HostFailure { "not a .vst3 bundle (nor inside one): " + bundleOrInside.getFullPathName() };

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, bundle.getFullPathName());
    if (types.isEmpty())
        throw HostFailure { "no VST3 plug-in class could be loaded from " + bundle.getFullPathName()
                            + " (the module failed to load or exports no audio component)" };
    // Copied out by value, since the array deletes its descriptions on return.
    return *types[0];
}

// The host comes back unprepared. When a step throws, the unique_ptr destroys the half-built host,
// and the destructor copes with a null instance.
std::unique_ptr<PluginHost> PluginHost::create(const juce::PluginDescription& description, const HostSettings& hostSettings)
{
    juce::VST3PluginFormat format;
    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<PluginHost> host(new PluginHost());
    host->settings = hostSettings;
    host->description = description;

    juce::String error;
    host->instance = format.createInstanceFromDescription(host->description, hostSettings.sampleRate,
                                                          hostSettings.blockSize, error);
    if (host->instance == nullptr)
        throw HostFailure { "creating the plug-in instance failed: " + (error.isEmpty() ? juce::String("no reason given") : error) };

    // Callbacks posted during creation run now, before the bus layout is touched.
    pumpMessages();

    if (hostSettings.outputChannels > 0)
    {
        if (host->instance->getBusCount(false) == 0)
            throw HostFailure { "the plug-in has no output bus" };
        // Works on a copy of the current layout and replaces the first output bus alone; the other
        // buses are asked for as they were. The bus count check above keeps index 0 valid.
        auto layout = host->instance->getBusesLayout();
        layout.outputBuses.getReference(0) = juce::AudioChannelSet::canonicalChannelSet(hostSettings.outputChannels);
        if (!host->instance->setBusesLayout(layout))
            throw HostFailure { "the plug-in refused " + juce::String(hostSettings.outputChannels)
                                + " output channel(s) on its main output bus" };
    }
    return host;
}

// Resources are released only if prepare() ran. The instance goes before the last run of the
// message loop, so that work posted by its teardown is still delivered.
PluginHost::~PluginHost()
{
    if (instance != nullptr && prepared)
        instance->releaseResources();
    instance.reset();
    pumpMessages();
}

void PluginHost::pumpMessages()
{
    // A short run of the message loop: long enough for posted callbacks to be delivered.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

void PluginHost::idle(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Rate and block size are stored in the instance first, so a query for them during prepareToPlay
// gets the new values. The flag set afterwards opens render() and makes the destructor release
// resources.
void PluginHost::prepare()
{
    instance->setRateAndBufferSizeDetails(settings.sampleRate, settings.blockSize);
    instance->prepareToPlay(settings.sampleRate, settings.blockSize);
    prepared = true;
    pumpMessages();
}

PluginIdentity PluginHost::getIdentity() const
{
    PluginIdentity id;
    id.vendor = description.manufacturerName;
    id.name = description.name;
    id.instanceName = instance->getName();
    id.version = description.version;
    id.category = description.category;
    id.identifier = description.createIdentifierString();
    id.isInstrument = description.isInstrument;
    for (int i = 0; i < instance->getBusCount(true); ++i)
        id.inputBuses.push_back(describeBus(instance->getBus(true, i)));
    for (int i = 0; i < instance->getBusCount(false); ++i)
        id.outputBuses.push_back(describeBus(instance->getBus(false, i)));
    id.acceptsMidi = instance->acceptsMidi();
    id.producesMidi = instance->producesMidi();
    id.latencySamples = instance->getLatencySamples();
    id.tailSeconds = instance->getTailLengthSeconds();
    return id;
}

// The index of an entry is its place in the instance's full list, not in the returned vector: with
// parameter 1 left out, the entries carry 0, 2 and so on.
std::vector<ParameterInfo> PluginHost::getParameters() const
{
    std::vector<ParameterInfo> result;
    const auto& params = instance->getParameters();
    // Null when the plug-in has no bypass; then nothing matches it and only automatable parameters
    // are listed.
    const auto* bypass = instance->getBypassParameter();
    for (int i = 0; i < params.size(); ++i)
    {
        const auto* p = params[i];
        if (!p->isAutomatable() && p != bypass)
            continue;
        ParameterInfo info;
        info.index = i;
        info.id = parameterId(*instance, i, *p);
        info.name = p->getName(1024);
        info.label = p->getLabel();
        info.defaultValue = p->getDefaultValue();
        info.defaultText = p->getText(info.defaultValue, 1024);
        info.value = p->getValue();
        info.valueText = p->getText(info.value, 1024);
        info.numSteps = p->getNumSteps();
        info.discrete = p->isDiscrete();
        info.boolean = p->isBoolean();
        info.automatable = p->isAutomatable();
        info.bypass = (p == bypass);
        result.push_back(info);
    }
    return result;
}

// Counts by the same condition that getParameters() skips by, so the two results add up to the
// full list; change both together.
int PluginHost::getNumUnlistedParameters() const
{
    const auto* bypass = instance->getBypassParameter();
    int count = 0;
    for (const auto* p : instance->getParameters())
        if (!p->isAutomatable() && p != bypass)
            ++count;
    return count;
}

// Tries the names of the whole list before any id, so a parameter named "3" wins over one with id
// "3". Matches are exact, the first of several equal names is taken, and unlisted parameters can
// be found too.
juce::AudioProcessorParameter* PluginHost::findParameter(const juce::String& nameOrId) const
{
    const auto& params = instance->getParameters();
    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getName(1024) == nameOrId)
            return params[i];
    for (int i = 0; i < params.size(); ++i)
        if (parameterId(*instance, i, *params[i]) == nameOrId)
            return params[i];
    return nullptr;
}

std::pair<juce::AudioProcessorParameter*, float> PluginHost::resolveSetting(const juce::String& setting, bool asText) const
{
    if (!setting.containsChar('='))
        throw UsageError { "parameter setting \"" + setting + "\" is not of the form Name=value" };
    // Names never hold "=", display texts may.
    const auto key = setting.upToFirstOccurrenceOf("=", false, false).trim();
    const auto valueText = setting.fromFirstOccurrenceOf("=", false, false).trim();

    auto* p = findParameter(key);
    if (p == nullptr)
        throw HostFailure { "the plug-in has no parameter named or with id \"" + key + "\"" };

    float value = 0.0f;
    if (asText)
    {
        // The plug-in converts its own display text, so the result is unknown until the range
        // check below.
        value = p->getValueForText(valueText);
    }
    else
    {
        double v = 0.0;
        // The range test is written as a negation because comparisons with NaN are false; "nan" is
        // therefore rejected as well.
        if (!parseDouble(valueText, v) || !(v >= 0.0 && v <= 1.0))
            throw UsageError { "value of \"" + key + "\" must be a normalised number in 0..1, got \"" + valueText + "\"" };
        value = (float)v;
    }
    if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
        throw HostFailure { "the plug-in gave the out-of-range value " + juce::String(value) + " for \"" + setting + "\"" };
    return { p, value };
}

void PluginHost::applyParameterSetting(const juce::String& setting, bool asText)
{
    const auto [p, value] = resolveSetting(setting, asText);
    p->setValue(value);
}

// Splits at the first colon, so later colons stay in the name or text. With 48000 Hz,
// "1.5:Gain=0.25" gives frame 72000 and value 0.25.
AutomationPoint PluginHost::parseAutomationPoint(const juce::String& text, bool asText) const
{
    double seconds = 0.0;
    if (!text.containsChar(':') || !parseDouble(text.upToFirstOccurrenceOf(":", false, false).trim(), seconds)
        || !(seconds >= 0.0 && seconds <= 600.0))
        throw UsageError { "automation \"" + text + "\" is not of the form TIME:Name=value with TIME in 0..600 seconds" };
    const auto [p, value] = resolveSetting(text.fromFirstOccurrenceOf(":", false, false), asText);
    return { (juce::int64)std::llround(seconds * settings.sampleRate), p, value };
}

// Shares the "Name=value" form and the lookup with resolveSetting(), but passes the number on
// without a range check. Lower-casing the value lets "NaN" and "INF" match too.
void PluginHost::applyUncheckedValue(const juce::String& setting)
{
    if (!setting.containsChar('='))
        throw UsageError { "parameter setting \"" + setting + "\" is not of the form Name=value" };
    const auto key = setting.upToFirstOccurrenceOf("=", false, false).trim();
    const auto valueText = setting.fromFirstOccurrenceOf("=", false, false).trim().toLowerCase();
    auto* p = findParameter(key);
    if (p == nullptr)
        throw HostFailure { "the plug-in has no parameter named or with id \"" + key + "\"" };

    float value = 0.0f;
    if (valueText == "nan" || valueText == "-nan")
        value = std::numeric_limits<float>::quiet_NaN();
    else if (valueText == "inf" || valueText == "-inf")
        value = valueText.startsWithChar('-') ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    else
    {
        double v = 0.0;
        if (!parseDouble(valueText, v))
            throw UsageError { "value of \"" + key + "\" must be a number, nan or inf, got \"" + valueText + "\"" };
        value = (float)v;
    }
    p->setValue(value);
}

// Draws one number in 0..1 (1 excluded) per changed parameter, in list order, so a seed repeats
// its values as long as the list stays the same.
void PluginHost::randomiseParameters(juce::int64 seed)
{
    juce::Random random(seed);
    const auto* bypass = instance->getBypassParameter();
    for (auto* p : instance->getParameters())
        if (p->isAutomatable() && p != bypass)
            p->setValue(random.nextFloat());
}

// Replaces the earlier list. render() walks it with a forward index and so needs ascending frames;
// the stable sort keeps the given order within a frame, so the last value given for a parameter
// there is the one that stays.
void PluginHost::setScheduledChanges(std::vector<ScheduledChange> changes)
{
    std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    scheduledChanges = std::move(changes);
}

// Frames count from 0 in each call, so the scheduled changes are replayed from their start, while
// the plug-in keeps its own state from call to call. Per block the order is: scheduled changes,
// automation, MIDI, play head, processing, copying the output.
RenderResult PluginHost::render(const juce::MidiMessageSequence& events, juce::int64 numFrames, const TransportSettings& transport,
                                const std::vector<AutomationPoint>& automation)
{
    if (!prepared)
        throw HostFailure { "internal: render before prepare" };
    // Buffer sizes and offsets are ints in JUCE, so the length must fit before the casts below.
    if (numFrames < 0 || numFrames > std::numeric_limits<int>::max())
        throw HostFailure { "render length out of range: " + juce::String(numFrames) + " frames" };

    const double rate = settings.sampleRate;
    const int blockSize = settings.blockSize;
    const int outputChannels = instance->getTotalNumOutputChannels();
    // processBlock reads input from and writes output to the same buffer, so it needs the larger
    // count: 2 inputs and 6 outputs take 6 channels.
    const int bufferChannels = juce::jmax(instance->getTotalNumInputChannels(), outputChannels);

    RenderResult result;
    result.numFrames = numFrames;
    result.audio.setSize(outputChannels, (int)numFrames);
    result.audio.clear();

    HostPlayHead playHead(transport, rate);
    instance->setPlayHead(&playHead);

    // Made once at full block size; shorter blocks reuse the allocation.
    juce::AudioBuffer<float> block(bufferChannels, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(4096);

    auto changes = automation;
    std::stable_sort(changes.begin(), changes.end(),
                     [](const AutomationPoint& a, const AutomationPoint& b) { return a.frame < b.frame; });
    size_t nextChange = 0;

    int nextEvent = 0;
    const int numEvents = events.getNumEvents();
    std::size_t nextScheduled = 0;
    for (juce::int64 start = 0; start < numFrames; start += blockSize)
    {
        // A scheduled change waits for a block starting at or after its frame: with blocks of 512,
        // frame 600 is applied before the block at 1024. One later than the last block start is
        // not applied in this render.
        for (; nextScheduled < scheduledChanges.size() && scheduledChanges[nextScheduled].frame <= start; ++nextScheduled)
            scheduledChanges[nextScheduled].parameter->setValue(scheduledChanges[nextScheduled].value);

        // The last block may be shorter: 1000 frames in blocks of 512 give 512 and 488.
        const int n = (int)juce::jmin((juce::int64)blockSize, numFrames - start);
        block.setSize(bufferChannels, n, false, false, true);
        // The buffers still hold the previous block's output and leftover MIDI, which would
        // otherwise be fed back as input.
        block.clear();
        midi.clear();

        // Automation looks ahead to the end of the block, so frame 600 is applied before the block
        // at 512. Running after the scheduled changes, it wins when both set one parameter.
        for (; nextChange < changes.size() && changes[nextChange].frame < start + n; ++nextChange)
            changes[nextChange].parameter->setValue(changes[nextChange].value);

        // Relies on events being in time order, as it stops at the first one past this block. At
        // 48000 Hz an event at 0.5 s is frame 24000, so it lands in the block at 23552 with offset
        // 448. Negative times are moved to offset 0.
        while (nextEvent < numEvents)
        {
            const auto& message = events.getEventPointer(nextEvent)->message;
            const auto frame = (juce::int64)std::llround(message.getTimeStamp() * rate);
            if (frame >= start + n)
                break;
            midi.addEvent(message, (int)juce::jmax((juce::int64)0, frame - start));
            ++result.eventsSent;
            ++nextEvent;
        }

        playHead.moveToFrame(start);
        instance->processBlock(block, midi);

        // The MIDI buffer serves as input and output, so what it holds now is what the plug-in
        // left or produced.
        if (!midi.isEmpty())
        {
            // The old count is 0 only at the first such block, and numBlocks is not yet raised, so
            // it is this block's index from 0.
            if (result.blocksWithMidiLeft++ == 0)
                result.firstBlockWithMidiLeft = result.numBlocks;
            result.midiEventsLeft += midi.getNumEvents();
        }

        for (int ch = 0; ch < outputChannels; ++ch)
            result.audio.copyFrom(ch, (int)start, block, ch, 0, n);
        ++result.numBlocks;
    }
    // The last block ends at numFrames, so the events not reached are those whose rounded frame is
    // at or past the end.
    result.eventsBeyondEnd = numEvents - nextEvent;

    // The play head lives on this stack frame; the instance must not keep a pointer to it.
    instance->setPlayHead(nullptr);
    return result;
}

// One block size of frames makes exactly one pass of the render loop; the audio is dropped. Needs
// prepare() first, like any render.
void PluginHost::settle()
{
    TransportSettings stopped;
    stopped.playing = false;
    render({}, settings.blockSize, stopped);
    pumpMessages();
}

juce::MemoryBlock PluginHost::saveState()
{
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    if (state.isEmpty())
        throw HostFailure { "the host got an empty state from the plug-in" };
    return state;
}

// Counterpart of PluginState::decode(), which unpacks this document again. No controller state is
// written, so decoding reports none.
juce::MemoryBlock PluginHost::wrapProcessorData(const juce::MemoryBlock& processorData)
{
    // The layout JUCE's VST3 host saves and reads back: the component state in base64.
    juce::XmlElement root("VST3PluginState");
    root.createNewChildElement("IComponent")->addTextElement(processorData.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary(root, state);
    return state;
}

// Running the message loop lets callbacks posted by the restore arrive before the caller goes on.
void PluginHost::restoreState(const juce::MemoryBlock& state)
{
    instance->setStateInformation(state.getData(), (int)state.getSize());
    pumpMessages();
}
