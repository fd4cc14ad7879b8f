#pragma once

// A host processor over parameters a test defines itself, for the library controls whose
// parameters the product does not have, and a holder that keeps such a host, its parameters and
// one control together for the controls sheet.

#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "Parameters/Parameter.h"
#include "ControlsTestSupport.h"

namespace quarzel::ui_test
{

// Every parameter becomes a float host parameter with its range and default (identifier = name),
// in a value tree with an undo manager.
class ParameterHost : public TestProcessorBase
{
public:
    explicit ParameterHost(const std::vector<const Parameter*>& parameters)
        : TestProcessorBase(BusesProperties()), undoManager(30000, 30),
          state(*this, &undoManager, "Parameters", layoutOf(parameters))
    {
    }

    const juce::String getName() const override { return "Pads"; }

    juce::RangedAudioParameter& parameter(const juce::String& id) { return *state.getParameter(id); }
    float plain(const juce::String& id) { return state.getRawParameterValue(id)->load(); }
    // As the host's automation would.
    void set(const juce::String& id, float plainValue)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(plainValue));
    }

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout layoutOf(const std::vector<const Parameter*>& list)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        for (const auto* p : list)
            layout.add(std::make_unique<juce::AudioParameterFloat>(
                juce::ParameterID{juce::String(p->name), 1}, juce::String(p->name),
                juce::NormalisableRange<float>(p->minimum, p->maximum), p->defaultValue));
        return layout;
    }
};

// Keeps a host, its parameters and one control alive together; the control fills the holder.
template <typename Control>
class PadsSheetHolder : public juce::Component
{
public:
    explicit PadsSheetHolder(std::vector<std::unique_ptr<Parameter>> owned) : parameters(std::move(owned))
    {
        std::vector<const Parameter*> list;
        for (const auto& p : parameters)
            list.push_back(p.get());
        host = std::make_unique<ParameterHost>(list);
    }

    ~PadsSheetHolder() override { control.reset(); }

    void setControl(std::unique_ptr<Control> c)
    {
        control = std::move(c);
        addAndMakeVisible(*control);
        resized();
    }

    void resized() override
    {
        if (control != nullptr)
            control->setBounds(getLocalBounds());
    }

    Parameter* get(std::size_t i) { return parameters[i].get(); }

    std::vector<std::unique_ptr<Parameter>> parameters;
    std::unique_ptr<ParameterHost> host;
    std::unique_ptr<Control> control;
};

} // namespace quarzel::ui_test
