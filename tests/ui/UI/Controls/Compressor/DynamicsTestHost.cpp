/*
 * Runs a plug-in processor with an engine that does no audio work over a fixed parameter list,
 * giving controls real state, undo and feedback to work with. The list is handed to the kernel,
 * the kernel to the processor, and Impl holds the processor together with an optional temporary
 * home. Lookups by name go through the processor's parameter list, while plain values and host
 * parameters are reached by id through the shared test helpers. Feedback takes the opposite way to
 * edits: it is written into the kernel for a control to read on its tick.
 */
#include "DynamicsTestHost.h"

#include <gtest/gtest.h>

#include "DSPKernel.h"
#include "Parameters/Parameter.h"
#include "Parameters/ParameterList.h"
#include "Preset/PresetManager.h"
#include "ProcessorTestSupport.h"
#include "Processors/PluginProcessor.h"

namespace quarzel::ui_test
{
namespace
{
class DynamicsParameterList : public ParameterList
{
public:
    // The base is given 22 entries, and the indices below run from 0 to 21 without a gap; adding a
    // parameter means changing both.
    DynamicsParameterList() : ParameterList(22)
    {
        addUI(0, "CompressorDisplay", 6);
        // A single feedback value, too few for three bands that read two each, which lets tests
        // cover a display that cannot feed them.
        addUI(1, "ShortDisplay", 1);
        add(2, "Threshold", -60.0f, 0.0f, -20.0f, UnitDecibels, {}, 1.0f);
        add(3, "Ratio", 1.0f, 20.0f, 4.0f, UnitPlain, {}, 1.0f);
        add(4, "AboveThreshold", -60.0f, 0.0f, -10.0f, UnitDecibels, {}, 1.0f);
        add(5, "BelowThreshold", -60.0f, 0.0f, -30.0f, UnitDecibels, {}, 1.0f);
        // Four entries per band: Low takes 6 to 9, Mid 10 to 13, High 14 to 17. The fixed indices
        // resume at 18, so another entry per band would collide with them.
        unsigned long index = 6;
        for (const char* band : {"Low", "Mid", "High"})
        {
            const std::string name(band);
            add(index++, name + "LowerThreshold", -60.0f, 0.0f, -40.0f, UnitDecibels, {}, 1.0f);
            add(index++, name + "UpperThreshold", -60.0f, 0.0f, -20.0f, UnitDecibels, {}, 1.0f);
            add(index++, name + "LowerRatio", 0.0f, 10.0f, 2.0f, UnitPlain, {}, 1.0f);
            add(index++, name + "UpperRatio", 0.0f, 10.0f, 4.0f, UnitPlain, {}, 1.0f);
        }
        add(18, "PhaserFrequency", 20.0f, 20000.0f, 440.0f, UnitHertz, {}, 1.0f);
        add(19, "PhaserDepth", 0.0f, 100.0f, 50.0f, UnitPercent, {}, 1.0f);
        add(20, "BandLow", 20.0f, 20000.0f, 200.0f, UnitHertz, {}, 1.0f);
        add(21, "BandHigh", 20.0f, 20000.0f, 2000.0f, UnitHertz, {}, 1.0f);
    }

    std::vector<unsigned long> getFavourites() override { return {}; }
};

class DynamicsKernel : public DSPKernel
{
public:
    DynamicsKernel()
    {
        // The list has to be in place before it is initialised.
        allocParameters(new DynamicsParameterList());
        initParameters();
    }

    void clear() override {}
    void updateParameter(unsigned long, float) override {}
};

class DynamicsProcessor : public PluginProcessor
{
public:
    DynamicsProcessor()
        : PluginProcessor(new DynamicsKernel(), "dynamics-test", new PresetManager(),
                          BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    // Leaves the buffer untouched; tests set parameters and feedback directly instead of running
    // audio.
    void process(juce::AudioBuffer<float>&, unsigned long, unsigned long) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
};
} // namespace

struct DynamicsTestHost::Impl
{
    explicit Impl(bool ownHome)
    {
        // Set up before the processor, so the processor's constructor already runs with the
        // private home in place.
        if (ownHome)
            home = std::make_unique<quarzel::test::TemporaryHome>();
        processor = std::make_unique<DynamicsProcessor>();
    }

    // Ends the processor while the temporary home still exists.
    ~Impl() { processor.reset(); }

    // Null when the caller provides the home. Declared before the processor, so reverse
    // destruction order also removes it last.
    std::unique_ptr<quarzel::test::TemporaryHome> home;
    std::unique_ptr<DynamicsProcessor> processor;
};

DynamicsTestHost::DynamicsTestHost(bool ownHome) : impl(std::make_unique<Impl>(ownHome)) {}
// Defaulted here because Impl is complete only in this file, and unique_ptr needs the full type to
// delete it.
DynamicsTestHost::~DynamicsTestHost() = default;

PluginProcessor& DynamicsTestHost::processor()
{
    return *impl->processor;
}

juce::AudioProcessorValueTreeState& DynamicsTestHost::state()
{
    return impl->processor->parameters;
}

juce::UndoManager& DynamicsTestHost::undoManager()
{
    return impl->processor->undoManager;
}

Parameter* DynamicsTestHost::parameter(const std::string& name)
{
    if (auto* p = dynamic_cast<Parameter*>(impl->processor->getParameters()->getParameter(name)))
        return p;
    // Also reached when the entry exists but is of another kind. The failure is not fatal, so the
    // caller goes on with a null pointer.
    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

ParameterUI* DynamicsTestHost::display(const std::string& name)
{
    if (auto* p = dynamic_cast<ParameterUI*>(impl->processor->getParameters()->getParameter(name)))
        return p;
    ADD_FAILURE() << "no display parameter " << name;
    return nullptr;
}

juce::RangedAudioParameter& DynamicsTestHost::host(const std::string& id)
{
    return quarzel::test::hostParameter(*impl->processor, juce::String(id));
}

float DynamicsTestHost::plain(const std::string& id)
{
    return quarzel::test::plainValue(*impl->processor, juce::String(id));
}

void DynamicsTestHost::setPlain(const std::string& id, float value)
{
    quarzel::test::setPlain(*impl->processor, juce::String(id), value);
}

void DynamicsTestHost::publish(const std::string& name, int slot, float value)
{
    auto* entry = display(name);
    // Leaves only this function, not the calling test; display() has already recorded the failure.
    ASSERT_NE(entry, nullptr);
    // The kernel addresses feedback by the entry's index, and takes the value before the slot, the
    // reverse of this function's own order.
    impl->processor->kernel->setFeedback(static_cast<unsigned long>(entry->index), value, slot);
}

} // namespace quarzel::ui_test
