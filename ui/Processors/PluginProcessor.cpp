#include "Processors/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "Preset/PresetFileReader.h"

namespace
{
// The bytes copyXmlToBinary writes: magic number, text length, UTF-8 text, zero byte.
constexpr juce::uint32 stateMagic = 0x21324356;

// A saved state's document, or null when the bytes are no such document or one larger or
// nested deeper than any state this plug-in writes (the framework's parser recurses per
// level and slows down with depth, so hostile nesting must not reach it).
std::unique_ptr<juce::XmlElement> stateDocument(const void* data, int size)
{
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt(data) != stateMagic)
        return nullptr;
    const auto* bytes = static_cast<const char*>(data);
    const auto announced = static_cast<juce::int64>(juce::ByteOrder::littleEndianInt(bytes + 4));
    const auto length = std::min(announced, static_cast<juce::int64>(size - 8));
    if (length <= 0 || length > PluginProcessor::maximumStateBytes)
        return nullptr;
    const auto text = juce::String::fromUTF8(bytes + 8, static_cast<int>(length));
    if (!PresetFileReader::isAcceptableDocument(text))
        return nullptr;
    return juce::XmlDocument(text).getDocumentElement();
}

// A state's value as a number: text the way preset files are read (no NaN or infinity),
// numbers when finite.
bool numberOf(const juce::var& value, float& number)
{
    if (value.isString())
        return PresetParser::textToReal(value.toString(), number);
    if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
    {
        const auto wide = static_cast<double>(value);
        if (!std::isfinite(wide))
            return false;
        number = static_cast<float>(wide);
        return std::isfinite(number);
    }
    return false;
}
} // namespace

PluginProcessor::PluginProcessor(DSPKernel* dspKernel, std::string code, PresetManager* library,
                                 const juce::AudioProcessor::BusesProperties& buses, WebServiceSettings service)
    : juce::AudioProcessor(buses),
      kernel(dspKernel),
      parameters(*this, &undoManager, stateType, createParameterLayout()),
      presetManager(library),
      productCode(std::move(code)),
      webService(std::move(service))
{
    startTime = juce::Time::getMillisecondCounterHiRes() * 10.0;
    queueEnabled = true;
    // Room for every message of a busy block without growing on the audio thread.
    eventMessages.reserve(2048);
    outputMidi.ensureSize(2048);

    startTimerHz(60);
    // No editor is open yet: nothing reads the modulated values.
    setModulationFeedback(false);

    ParameterList* list = kernel->getParameters();
    engineIds.reserve(list->dspParameters.size());
    hostParameters.reserve(list->dspParameters.size());
    for (Parameter* p : list->dspParameters)
    {
        const juce::String id(p->name);
        engineIds.emplace_back(id, static_cast<unsigned long>(p->index));
        hostParameters.push_back(dynamic_cast<HostParameter*>(parameters.getParameter(id)));
        parameters.addParameterListener(id, this);
        kernel->setParameter(static_cast<unsigned long>(p->index), p->defaultValue);
    }

    parameters.state.addListener(&treeValueListener);

    // Every host parameter still holds its default: the copy is the state presets overlay.
    presetManager->init(this, kernel, parameters.copyState());

    if (webService.isEnabled())
    {
        try
        {
            backgroundTasks.push_back(std::async(std::launch::async, [this] { retrieveOnlineData(); }));
        }
        catch (const std::system_error&)
        {
            // No thread to spare: the texts stay empty.
        }
    }
}

void PluginProcessor::setModulationFeedback(bool on)
{
    kernel->modulationFeedbackOn.store(on, std::memory_order_relaxed);
}

bool PluginProcessor::isModulationFeedbackOn() const
{
    return kernel->modulationFeedbackOn.load(std::memory_order_relaxed);
}

PluginProcessor::~PluginProcessor()
{
    // Nothing may reach the kernel or the library while they go.
    stopTimer();
    parameters.state.removeListener(&treeValueListener);
    for (const auto& entry : engineIds)
        parameters.removeParameterListener(entry.first, this);

    // Cancels a request under way; each future then waits for its task.
    webClient.stop();
    while (!backgroundTasks.empty())
        backgroundTasks.pop_back();

    presetManager->saveFavoritePresets();
    // The library first: its background scan stops before anything it was given goes.
    delete presetManager;
    presetManager = nullptr;
    delete kernel;
    kernel = nullptr;
}

const juce::String PluginProcessor::getName() const
{
    return "VARNIK Quarzel";
}

bool PluginProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (Parameter* p : kernel->getParameters()->dspParameters)
        layout.add(std::make_unique<HostParameter>(*p));
    return layout;
}

// ---------------------------------------------------------------------------------------------
// Audio

void PluginProcessor::prepareToPlay(double sampleRate, int)
{
    const auto* bus = getBus(false, 0);
    kernel->init(bus != nullptr ? bus->getNumberOfChannels() : 0, sampleRate);
    kernel->setup();
    bypassGainStep = 1.0f / static_cast<float>(std::max(1.0, std::round(sampleRate * bypassFadeSeconds)));
}

void PluginProcessor::checkTransport()
{
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return;
    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return;

    if (const auto bpm = position->getBpm())
        kernel->musicalContext.tempo = *bpm;
    if (const auto ppq = position->getPpqPosition())
        kernel->musicalContext.ppqPosition = *ppq;
    if (const auto signature = position->getTimeSignature())
    {
        kernel->musicalContext.timeSignatureNumerator = static_cast<double>(signature->numerator);
        kernel->musicalContext.timeSignatureDenominator = static_cast<int64_t>(signature->denominator);
    }
    if (const auto samples = position->getTimeInSamples())
        kernel->transportState.samplePosition = static_cast<double>(*samples);
    if (const auto loop = position->getLoopPoints())
    {
        kernel->transportState.loopStart = loop->ppqStart;
        kernel->transportState.loopEnd = loop->ppqEnd;
    }
    kernel->transportState.isPlaying = position->getIsPlaying();
}

void PluginProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    renderBlock(buffer, midi, false);
}

void PluginProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    renderBlock(buffer, midi, true);
}

void PluginProcessor::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    kernel->setBypassed(bypassed);
    checkTransport();
    setLatencySamples(static_cast<int>(kernel->getLatency()));

    // The on-screen keyboard's MIDI acts before the host's.
    interfaceMidi.drain([this](const InterfaceMidiQueue::Entry& entry) {
        kernel->handleMIDIEvent(entry.bytes, static_cast<std::size_t>(entry.size), entry.noteTime, 0);
    });

    const auto frames = static_cast<unsigned long>(std::max(buffer.getNumSamples(), 0));
    eventMessages.clear();
    unsigned long start = 0;
    for (const auto metadata : midi)
    {
        // Only channel messages reach the kernel; copying longer ones would allocate.
        if (metadata.numBytes <= 0 || metadata.numBytes > InterfaceMidiQueue::maximumMessageBytes)
            continue;
        // Positions outside the block act at its nearest frame, so nothing renders outside it.
        unsigned long t = metadata.samplePosition > 0 ? static_cast<unsigned long>(metadata.samplePosition) : 0;
        if (t >= frames)
            t = frames > 0 ? frames - 1 : 0;

        const juce::MidiMessage message(metadata.data, metadata.numBytes, static_cast<double>(t));
        if ((message.isNoteOn(false) || message.isNoteOff(true)) && t != start)
        {
            renderEventBlock(buffer, start, t);
            start = t;
        }
        eventMessages.push_back(message);
    }
    renderEventBlock(buffer, start, frames);
    applyBypassFade(buffer, bypassed);

    outputMidi.clear();
    checkOutMidiEvents(outputMidi);
    midi.swapWith(outputMidi);
}

void PluginProcessor::applyBypassFade(juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const float target = bypassed ? 0.0f : 1.0f;
    const int frames = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    // Playing at full gain: the output stays exactly as rendered.
    if (bypassGain == target && !bypassed)
        return;

    int i = 0;
    for (; i < frames && bypassGain != target; ++i)
    {
        bypassGain = bypassed ? std::max(0.0f, bypassGain - bypassGainStep) : std::min(1.0f, bypassGain + bypassGainStep);
        for (int c = 0; c < channels; ++c)
            buffer.getWritePointer(c)[i] *= bypassGain;
    }
    if (bypassed)
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::clear(buffer.getWritePointer(c) + i, frames - i);
}

void PluginProcessor::renderEventBlock(juce::AudioBuffer<float>& buffer, unsigned long start, unsigned long end)
{
    handleMidiMessages(eventMessages);
    eventMessages.clear();
    // A stretch longer than the engine's buffers renders in several calls.
    for (unsigned long offset = start; offset < end;)
    {
        const unsigned long n = std::min(end - offset, DSPKernel::maximumFrames);
        process(buffer, n, offset);
        offset += n;
    }
}

void PluginProcessor::handleMidiMessages(const std::vector<juce::MidiMessage>& messages)
{
    for (const auto& message : messages)
    {
        const double t = message.getTimeStamp();
        const auto noteTime = static_cast<long long>(juce::Time::getMillisecondCounterHiRes() * 10.0 - startTime + t);
        kernel->handleMIDIEvent(message.getRawData(), static_cast<std::size_t>(message.getRawDataSize()), noteTime,
                                static_cast<long long>(t));
    }
}

void PluginProcessor::midiPanic()
{
    kernel->midiPanic();
}

void PluginProcessor::enqueueInterfaceMidi(const juce::MidiMessage& message, long long noteTime)
{
    interfaceMidi.push(message, noteTime);
}

// ---------------------------------------------------------------------------------------------
// Parameters

void PluginProcessor::parameterChanged(const juce::String& id, float value)
{
    for (const auto& entry : engineIds)
        if (entry.first == id)
            kernel->setParameter(entry.second, value);
    presetManager->parameterHasChanged();
}

void PluginProcessor::randomize()
{
    const unsigned since = restoresBegun;
    {
        const std::lock_guard<std::recursive_mutex> lock(undoLock);
        undoManager.beginNewTransaction();
    }
    const auto values = kernel->randomize();
    // The host hears of each value with no lock of ours held. A restore begun meanwhile sets
    // every value itself.
    for (const auto& [p, value] : values)
    {
        if (restoresBegun != since)
            break;
        auto* parameter = dynamic_cast<HostParameter*>(parameters.getParameter(juce::String(p->name)));
        if (parameter == nullptr)
            continue;
        if (!juce::approximatelyEqual(value, parameter->get()))
            parameter->setPlainValueNotifyingHost(value);
    }
    // The value tree takes parameter changes on its own timer; take them now, so they all land
    // in the transaction opened above.
    const std::lock_guard<std::recursive_mutex> lock(undoLock);
    parameters.copyState();
}

void PluginProcessor::undo()
{
    stepThroughHistory(false);
}

void PluginProcessor::redo()
{
    stepThroughHistory(true);
}

void PluginProcessor::stepThroughHistory(bool forward)
{
    changeTree(TreeChangeKind::history, restoresBegun, [this, forward] {
        if (forward && undoManager.canRedo())
            undoManager.redo();
        else if (!forward && undoManager.canUndo())
            undoManager.undo();
    });
}

template <typename Change>
void PluginProcessor::changeTree(TreeChangeKind kind, unsigned since, Change&& change)
{
    std::vector<TreeChange> changes;
    {
        const std::lock_guard<std::recursive_mutex> lock(undoLock);
        if (restoresBegun != since)
            return;
        // Ends the collection however the change ends.
        struct Collecting
        {
            Collecting(PluginProcessor& p, TreeChangeKind kind, std::vector<TreeChange>& target)
                : processor(p), changes(target)
            {
                processor.treeChanges = &changes;
                processor.treeChangeKind = kind;
                processor.treeChangeThread = std::this_thread::get_id();
            }
            ~Collecting()
            {
                processor.treeChangeThread = std::thread::id();
                processor.treeChanges = nullptr;
                // Every adapter as it was: outside the lock the parameters, their adapters and
                // the kernel agree until each value is set.
                for (auto it = changes.rbegin(); it != changes.rend(); ++it)
                    processor.parameters.getRawParameterValue(it->parameter->paramID)->store(it->adapterValue);
            }
            PluginProcessor& processor;
            std::vector<TreeChange>& changes;
        } collecting(*this, kind, changes);
        change();
    }
    // With the lock released: the host hears of each value now, and may call in. A restore
    // begun meanwhile sets every value itself.
    for (const auto& taken : changes)
    {
        if (restoresBegun != since)
            break;
        taken.parameter->setPlainValueNotifyingHost(taken.value);
    }
}

void PluginProcessor::takeTreeValue(const juce::ValueTree& child)
{
    auto* parameter = dynamic_cast<HostParameter*>(parameters.getParameter(child["id"].toString()));
    float value = 0.0f;
    if (parameter == nullptr || !numberOf(child["value"], value))
        return;
    // A value the framework's adapter holds already asks nothing of the parameter.
    auto* adapterValue = parameters.getRawParameterValue(parameter->paramID);
    const float before = adapterValue->load();
    if (before == value)
        return;
    treeChanges->push_back({parameter, value, before});
    // The framework's listener, next in line, finds the value in place and leaves the
    // parameter, and so the host, alone. (Only a change another thread makes to this very
    // parameter in between, host automation at that instant, still reaches it.)
    adapterValue->store(value);
}

bool PluginProcessor::canUndo()
{
    const std::lock_guard<std::recursive_mutex> lock(undoLock);
    return undoManager.canUndo();
}

bool PluginProcessor::canRedo()
{
    const std::lock_guard<std::recursive_mutex> lock(undoLock);
    return undoManager.canRedo();
}

void PluginProcessor::beginUndoTransaction()
{
    const std::lock_guard<std::recursive_mutex> lock(undoLock);
    // copyState writes every parameter's pending value into the tree first; the copy itself
    // is a few dozen small nodes.
    parameters.copyState();
    undoManager.beginNewTransaction();
}

void PluginProcessor::replaceTreeState(juce::ValueTree state)
{
    // Off the message thread JUCE's VST3 client hands a parameter change on to the host later,
    // from the message thread: a restore there holds the lock throughout, so no undo, redo or
    // other restore comes between. On the message thread the host hears of each value with no
    // lock of ours held.
    std::unique_lock<std::recursive_mutex> throughout(undoLock, std::defer_lock);
    if (!juce::MessageManager::existsAndIsCurrentThread())
        throughout.lock();
    const unsigned restore = ++restoresBegun;
    bool wasEnabled = true;
    {
        const std::lock_guard<std::recursive_mutex> lock(undoLock);
        wasEnabled = queueEnabled;
        queueEnabled = false;
    }
    kernel->requestClear();
    const auto legal = legalState(state);
    // Each parameter takes its value exactly first; the framework's replace then finds every
    // value in place, instead of passing it through the host's normalised steps. A restore
    // begun meanwhile sets every value itself.
    for (const auto& child : legal)
    {
        if (restoresBegun != restore)
            break;
        if (auto* parameter = dynamic_cast<HostParameter*>(parameters.getParameter(child["id"].toString())))
            parameter->setPlainValueNotifyingHost(static_cast<float>(child["value"]));
    }
    // The replace records no step, and clears the history under the tree's own lock, which the
    // framework's timer holds while it records steps. A value changed meanwhile is set again.
    changeTree(TreeChangeKind::replace, restore, [this, &legal] { parameters.replaceState(legal); });
    const std::lock_guard<std::recursive_mutex> lock(undoLock);
    parameters.copyState();
    queueEnabled = wasEnabled;
}

void PluginProcessor::TreeValueListener::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (processor.treeChangeThread == std::this_thread::get_id() && processor.treeChangeKind == TreeChangeKind::history &&
        property.toString() == "value")
        processor.takeTreeValue(tree);
}

void PluginProcessor::TreeValueListener::valueTreeRedirected(juce::ValueTree& tree)
{
    if (processor.treeChangeThread == std::this_thread::get_id() && processor.treeChangeKind == TreeChangeKind::replace)
        for (const auto& child : tree)
            processor.takeTreeValue(child);
}

juce::ValueTree PluginProcessor::legalState(const juce::ValueTree& state) const
{
    // The first child naming a parameter counts; anything else is left behind.
    std::unordered_map<juce::String, juce::var> found;
    found.reserve(hostParameters.size());
    for (const auto& child : state)
    {
        const auto& id = child.getProperty("id");
        if (!id.isString())
            continue;
        auto name = id.toString();
        if (found.count(name) == 0 && parameters.getParameter(name) != nullptr)
            found.emplace(std::move(name), child.getProperty("value"));
    }

    juce::ValueTree legal(stateType);
    for (const auto* parameter : hostParameters)
    {
        if (parameter == nullptr)
            continue;
        float value = parameter->legalValue(std::nanf(""));
        const auto entry = found.find(parameter->paramID);
        if (entry != found.end())
        {
            float number = 0.0f;
            if (numberOf(entry->second, number))
                value = parameter->legalValue(number);
        }
        juce::ValueTree child("PARAM");
        child.setProperty("id", parameter->paramID, nullptr);
        child.setProperty("value", static_cast<double>(value), nullptr);
        legal.appendChild(child, nullptr);
    }
    return legal;
}

void PluginProcessor::saveFavoritePresets(juce::String text)
{
    // The file may hold favourites other instances saved since this one read it: they show
    // here too.
    const auto saved = appProperties.saveFavoritePresets(text);
    if (saved != text)
    {
        presetManager->retrieveFavoritePresets(saved);
        presetManager->presetsListNeedsUpdate = true;
    }
}

void PluginProcessor::retrieveFavoritePresets()
{
    const auto text = appProperties.retrieveFavoritePresets();
    if (text.isNotEmpty())
        presetManager->retrieveFavoritePresets(text);
}

ParameterList* PluginProcessor::getParameters()
{
    return kernel->getParameters();
}

juce::ValueTree PluginProcessor::getCurrentTreeState()
{
    return parameters.copyState();
}

juce::RangedAudioParameter* PluginProcessor::hostParameter(int index)
{
    ParameterList* list = kernel->getParameters();
    if (index < 0 || static_cast<std::size_t>(index) >= list->items.size())
        return nullptr;
    auto* p = dynamic_cast<Parameter*>(list->items[static_cast<std::size_t>(index)]);
    if (p == nullptr)
        return nullptr;
    return parameters.getParameter(juce::String(p->name));
}

float PluginProcessor::getParameterValue(int index)
{
    auto* parameter = hostParameter(index);
    if (parameter == nullptr)
        return 0.0f;
    return parameters.getRawParameterValue(parameter->paramID)->load();
}

bool PluginProcessor::idMatchesParameter(const juce::String& id, int index)
{
    ParameterList* list = kernel->getParameters();
    if (index < 0 || static_cast<std::size_t>(index) >= list->items.size() || list->items[static_cast<std::size_t>(index)] == nullptr)
        return false;
    return id == juce::String(list->items[static_cast<std::size_t>(index)]->name);
}

void PluginProcessor::setParameterValue(int index, float value, int skipIfQueued)
{
    if (!queueEnabled)
        return;
    if (skipIfQueued >= 0 && hostQueue.count(skipIfQueued) != 0)
        return;
    hostQueue[index] = value;
}

void PluginProcessor::forceParameterRefresh(int index)
{
    setParameterValue(index, getParameterValue(index), -1);
}

void PluginProcessor::timerCallback()
{
    presetManager->sortPresets();
    if (keepsRestoredName)
    {
        std::lock_guard<std::recursive_mutex> lock(presetManager->presetsLock);
        if (presetManager->currentPreset != nullptr)
            keepsRestoredName = false;
    }
    // A host that set a value between steps learns the value the parameter holds.
    for (auto* parameter : hostParameters)
    {
        if (parameter != nullptr && parameter->takeSnappedByHost())
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(parameter->getValue());
            parameter->endChangeGesture();
        }
    }
    updateParameters();
}

void PluginProcessor::updateParameters()
{
    if (hostQueue.empty())
        return;
    for (const auto& [index, value] : hostQueue)
    {
        if (auto* parameter = dynamic_cast<HostParameter*>(hostParameter(index)))
        {
            parameter->beginChangeGesture();
            parameter->setPlainValueNotifyingHost(value);
            parameter->endChangeGesture();
        }
    }
    hostQueue.clear();
}

// ---------------------------------------------------------------------------------------------
// Host state

void PluginProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    juce::String name = "Default";
    {
        std::lock_guard<std::recursive_mutex> lock(presetManager->presetsLock);
        if (presetManager->currentPreset != nullptr)
            name = presetManager->currentPreset->name;
        else if (keepsRestoredName && presetManager->restoredPresetName.isNotEmpty())
            name = presetManager->restoredPresetName;
    }

    juce::ValueTree tree;
    {
        // The copy writes pending values into the tree, which records undo steps.
        const std::lock_guard<std::recursive_mutex> lock(undoLock);
        tree = parameters.copyState();
    }
    presetManager->getExtraStateInformation(&tree);
    tree.setProperty(presetNameKey, name, nullptr);
    tree.setProperty(presetModifiedKey, presetManager->presetModified.load(), nullptr);

    if (const auto xml = tree.createXml())
        copyXmlToBinary(*xml, destination);
}

void PluginProcessor::setStateInformation(const void* data, int size)
{
    const auto xml = stateDocument(data, size);
    if (xml == nullptr || xml->getTagName() != stateType)
        return;

    replaceTreeState(juce::ValueTree::fromXml(*xml));
    presetManager->setExtraStateInformation(xml.get());
    // No preset carries a longer name: such a name is no name.
    auto name = xml->getStringAttribute(presetNameKey);
    if (name.getNumBytesAsUTF8() > maximumPresetNameBytes)
        name = {};
    presetManager->restoredPresetName = name;
    // After the replace: the saved flag, not the listener's mark, is what the project had.
    presetManager->presetModified = xml->getBoolAttribute(presetModifiedKey, false);

    if (presetManager->setPreset(presetManager->restoredPresetName, false))
    {
        keepsRestoredName = false;
    }
    else
    {
        // The project's preset is not in the library: show the project's own name, not the
        // name of whatever preset was loaded before.
        std::lock_guard<std::recursive_mutex> lock(presetManager->presetsLock);
        presetManager->currentPreset = nullptr;
        presetManager->selectedPreset = nullptr;
        keepsRestoredName = true;
    }
    presetManager->presetNameNeedsUpdate = true;
}

// ---------------------------------------------------------------------------------------------
// Start-up web fetch

void PluginProcessor::retrieveOnlineData()
{
    const juce::String base(webService.address);
    const juce::String key(webService.productKey);
    const juce::String code(productCode);
    const auto serviceHost = WebServiceRules::hostOf(base);

    const auto versionUrl = juce::URL(base + juce::String(webService.versionPath)).withParameter(key, code);
    if (auto body = webClient.get(versionUrl, webService.connectTimeoutMs, webService.requestTimeoutMs))
    {
        const auto text = body->trim();
        if (WebServiceRules::isVersionText(text))
        {
            latestVersion = text;
            latestVersionReady.store(true, std::memory_order_release);
        }
    }

    const auto helpUrl = juce::URL(base + juce::String(webService.helpPath)).withParameter(key, code);
    if (auto body = webClient.get(helpUrl, webService.connectTimeoutMs, webService.requestTimeoutMs))
    {
        const auto text = body->trim();
        if (WebServiceRules::isHelpLink(text, serviceHost))
        {
            helpLink = text;
            helpLinkReady.store(true, std::memory_order_release);
        }
    }
}
