#include "Processors/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

namespace
{
float quantiseNormalised(float x)
{
    return std::round(x / 0.001f) * 0.001f;
}

std::unique_ptr<juce::RangedAudioParameter> makeHostParameter(Parameter* p)
{
    const juce::String name(p->name);
    const juce::ParameterID id(name, 1);

    if (p->unit == UnitInteger)
    {
        auto text = [p](int v, int) {
            return juce::String(p->textFunction != nullptr ? p->textFunction(v) : p->stringFromValue(static_cast<float>(v)));
        };
        // Typed text: a position whose display text matches ("1/16", "Volume", "Osc 1"), else a number.
        const int lowest = static_cast<int>(p->minimum);
        const int highest = static_cast<int>(p->maximum);
        auto value = [text, lowest, highest](const juce::String& typed) {
            const auto wanted = typed.trim();
            for (int v = lowest; v <= highest; ++v)
                if (text(v, 0).equalsIgnoreCase(wanted))
                    return v;
            return wanted.getIntValue();
        };
        return std::make_unique<juce::AudioParameterInt>(
            id, name, lowest, highest, static_cast<int>(p->defaultValue),
            juce::AudioParameterIntAttributes()
                .withStringFromValueFunction(std::move(text))
                .withValueFromStringFunction(std::move(value)));
    }

    if (p->unit == UnitOnOff)
        return std::make_unique<juce::AudioParameterBool>(id, name, p->defaultValue != 0.0f);

    juce::NormalisableRange<float> range(p->minimum, p->maximum);
    if (p->fromNormalised != nullptr && p->toNormalised != nullptr)
    {
        const ConversionFunction from = p->fromNormalised;
        const ConversionFunction to = p->toNormalised;
        // Normalised values move in steps of 0.001, so a value survives any number of trips
        // through the host's normalised form. The default's own step stands for the default
        // itself: a host shows it and resets to it exactly ("6000Hz", not "6012Hz").
        const float defaultValue = p->defaultValue;
        float defaultStep = defaultValue;
        to(p->minimum, p->maximum, &defaultStep, 1);
        defaultStep = quantiseNormalised(defaultStep);
        range = juce::NormalisableRange<float>(
            p->minimum, p->maximum,
            [from, defaultStep, defaultValue](float start, float end, float normalised) {
                float x = quantiseNormalised(normalised);
                if (x == defaultStep)
                    return defaultValue;
                from(start, end, &x, 1);
                return x;
            },
            [to](float start, float end, float value) {
                float x = value;
                to(start, end, &x, 1);
                return quantiseNormalised(x);
            });
    }
    auto text = [p](float v, int) { return juce::String(p->stringFromValue(v)); };
    return std::make_unique<juce::AudioParameterFloat>(
        id, name, range, p->defaultValue, juce::AudioParameterFloatAttributes().withStringFromValueFunction(std::move(text)));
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

    ParameterList* list = kernel->getParameters();
    engineIds.reserve(list->dspParameters.size());
    for (Parameter* p : list->dspParameters)
    {
        const juce::String id(p->name);
        engineIds.emplace_back(id, static_cast<unsigned long>(p->index));
        parameters.addParameterListener(id, this);
        kernel->setParameter(static_cast<unsigned long>(p->index), p->defaultValue);
    }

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

PluginProcessor::~PluginProcessor()
{
    // Nothing may reach the kernel or the library while they go.
    stopTimer();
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
        layout.add(makeHostParameter(p));
    return layout;
}

// ---------------------------------------------------------------------------------------------
// Audio

void PluginProcessor::prepareToPlay(double sampleRate, int)
{
    const auto* bus = getBus(false, 0);
    kernel->init(bus != nullptr ? bus->getNumberOfChannels() : 0, sampleRate);
    kernel->setup();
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

    outputMidi.clear();
    checkOutMidiEvents(outputMidi);
    midi.swapWith(outputMidi);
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
    undoManager.beginNewTransaction();
    const auto values = kernel->randomize();
    for (const auto& [p, value] : values)
    {
        auto* parameter = parameters.getParameter(juce::String(p->name));
        if (parameter == nullptr)
            continue;
        const float current = parameters.getRawParameterValue(parameter->paramID)->load();
        if (!juce::approximatelyEqual(value, current))
            parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }
    // The value tree takes parameter changes on its own timer; take them now, so they all land
    // in the transaction opened above.
    parameters.copyState();
}

void PluginProcessor::undo()
{
    if (undoManager.canUndo())
        undoManager.undo();
}

void PluginProcessor::redo()
{
    if (undoManager.canRedo())
        undoManager.redo();
}

void PluginProcessor::replaceTreeState(juce::ValueTree state)
{
    const bool wasEnabled = queueEnabled;
    queueEnabled = false;
    kernel->requestClear();
    parameters.replaceState(state);
    // Taking over the new values may write them back into the tree in the parameters' own
    // precision; none of that is an edit to undo.
    parameters.copyState();
    undoManager.clearUndoHistory();
    queueEnabled = wasEnabled;
}

void PluginProcessor::saveFavoritePresets(juce::String text)
{
    appProperties.saveFavoritePresets(text);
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
    updateParameters();
}

void PluginProcessor::updateParameters()
{
    if (hostQueue.empty())
        return;
    for (const auto& [index, value] : hostQueue)
    {
        if (auto* parameter = hostParameter(index))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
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
        else if (keepsRestoredName)
            name = presetManager->restoredPresetName;
    }

    auto tree = parameters.copyState();
    presetManager->getExtraStateInformation(&tree);
    tree.setProperty(presetNameKey, name, nullptr);
    tree.setProperty(presetModifiedKey, presetManager->presetModified.load(), nullptr);

    if (const auto xml = tree.createXml())
        copyXmlToBinary(*xml, destination);
}

void PluginProcessor::setStateInformation(const void* data, int size)
{
    const auto xml = getXmlFromBinary(data, size);
    if (xml == nullptr || xml->getTagName() != stateType)
        return;

    replaceTreeState(juce::ValueTree::fromXml(*xml));
    presetManager->setExtraStateInformation(xml.get());
    presetManager->restoredPresetName = xml->getStringAttribute(presetNameKey);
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
