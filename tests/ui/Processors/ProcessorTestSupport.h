#pragma once

// Shared fixtures of the processor tests: a private HOME and Documents per test, a kernel that
// records what the processor hands it, and the product processor assembled over the small
// test archive.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "Instrument/InstrumentDSPKernel.h"
#include "KivoDSPKernel.h"
#include "KivoParameterList.h"
#include "KivoProcessor.h"
#include "KivoWebService.h"
#include "PresetTestData.h"
#include "Preset/ResourcesManager.h"

namespace quarzel::test
{

// Points HOME (and the XDG folders) at a fresh folder, so the settings file and presets of
// a test live there; restores the environment after.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("quarzel-processor-test-" + juce::Uuid().toString()); // unique across parallel test processes
        root.createDirectory();
        documents = root.getChildFile("Documents");
        library = root.getChildFile("Library");
        documents.createDirectory();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"})
        {
            const char* old = std::getenv(name);
            saved.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        }
        ::setenv("HOME", root.getFullPathName().toRawUTF8(), 1);
        ::setenv("XDG_CONFIG_HOME", root.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", documents.getFullPathName().toRawUTF8(), 1);
        ResourcesManager::setBaseDirectories(documents, library);
    }

    ~TemporaryHome()
    {
        ResourcesManager::setBaseDirectories({}, {});
        for (const auto& [name, value] : saved)
        {
            if (value.has_value())
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        root.deleteRecursively();
    }

    juce::File root;
    juce::File documents;
    juce::File library;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// A kernel over the product's parameter list that renders a constant into the channels it is
// given and records each render call and MIDI message in preallocated storage.
class RecordingKernel : public InstrumentDSPKernel
{
public:
    static constexpr std::size_t capacity = 4096;
    static constexpr float level = 0.25f;

    struct Render
    {
        unsigned long frames = 0;
        unsigned long offset = 0;
        std::size_t midiBefore = 0;  // MIDI messages received before this render call
    };

    struct Midi
    {
        unsigned char bytes[3] = {};
        std::size_t length = 0;
        long long sampleOffset = 0;
    };

    RecordingKernel()
    {
        renders.reserve(capacity);
        midi.reserve(capacity);
        updates.reserve(capacity);
        allocParameters(new KivoParameterList());
        initParameters();
    }

    void clear() override { ++clears; }
    void updateParameter(unsigned long index, float value) override
    {
        if (updates.size() < capacity)
            updates.emplace_back(index, value);
    }

    void process(unsigned long frames, unsigned long offset, long third) override
    {
        InstrumentDSPKernel::process(frames, offset, third);
        if (renders.size() < capacity)
            renders.push_back({frames, offset, midi.size()});
        if (outputs == nullptr)
            return;
        for (int c = 0; c < BufferList::maximumChannels; ++c)
            if (float* channel = (*outputs)[c])
                for (unsigned long i = 0; i < frames; ++i)
                    channel[offset + i] = level;
    }

    void handleMIDIEvent(const unsigned char* bytes, std::size_t length, long long noteTime,
                         long long sampleOffset) override
    {
        InstrumentDSPKernel::handleMIDIEvent(bytes, length, noteTime, sampleOffset);
        if (midi.size() >= capacity)
            return;
        Midi m;
        for (std::size_t i = 0; i < length && i < 3; ++i)
            m.bytes[i] = bytes[i];
        m.length = length;
        m.sampleOffset = sampleOffset;
        midi.push_back(m);
    }

    void midiPanic() override
    {
        InstrumentDSPKernel::midiPanic();
        ++panics;
    }

    std::vector<Render> renders;
    std::vector<Midi> midi;
    std::vector<std::pair<unsigned long, float>> updates;
    int clears = 0;
    int panics = 0;
};

inline PresetManager::PresetsBinData testArchive()
{
    return {PresetTestData::TestPresets_zip, PresetTestData::TestPresets_zipSize};
}

// The product processor as the factory builds it, over the test archive and without network.
inline std::unique_ptr<KivoProcessor> makeProcessor(InstrumentDSPKernel* kernel, WebServiceSettings web = {})
{
    return std::unique_ptr<KivoProcessor>(KivoProcessor::create(kernel, testArchive(), std::move(web)));
}

inline std::unique_ptr<KivoProcessor> makeProcessor()
{
    return makeProcessor(createKivoDSPKernel());
}

inline juce::RangedAudioParameter& hostParameter(PluginProcessor& processor, const juce::String& id)
{
    auto* p = processor.parameters.getParameter(id);
    if (p == nullptr)
        throw std::runtime_error(("no host parameter " + id).toStdString());
    return *p;
}

// Sets a host parameter to a plain value the way a host or a control does.
inline void setPlain(PluginProcessor& processor, const juce::String& id, float value)
{
    auto& p = hostParameter(processor, id);
    p.setValueNotifyingHost(p.convertTo0to1(value));
}

inline float plainValue(PluginProcessor& processor, const juce::String& id)
{
    auto& p = hostParameter(processor, id);
    return p.convertFrom0to1(p.getValue());
}

// Every host parameter's plain value, in host order.
inline std::vector<float> allPlainValues(PluginProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters()->dspParameters)
        values.push_back(plainValue(processor, juce::String(p->name)));
    return values;
}

// Compares two value lists of allPlainValues, naming every parameter that differs.
inline void expectSameValues(PluginProcessor& processor, const std::vector<float>& actual,
                             const std::vector<float>& expected)
{
    const auto& list = processor.getParameters()->dspParameters;
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << list[i]->name;
}

inline juce::MemoryBlock saveState(PluginProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> stateXml(const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

} // namespace quarzel::test
