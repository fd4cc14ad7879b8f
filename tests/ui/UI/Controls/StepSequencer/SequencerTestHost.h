/*
 * Turns one list of descriptions into two matching sets: JUCE parameters in a value tree state,
 * looked up by id, and model parameters, looked up by position. A control takes model pointers
 * when constructed and the state when attached; a test then reads and writes plain values by id to
 * see what the control did. The host owns both sets, so it has to outlive the controls bound to
 * it.
 */
#pragma once

// A host processor with as many parameters as a test asks for, each with its model parameter,
// for the controls that bind to many parameters at once (sequencers, the mutable container).

#include <memory>
#include <string>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "Parameters/Parameter.h"
#include "UI/Controls/UIContainerDelegate.h"
#include "ControlsTestSupport.h"

namespace quarzel::ui_test
{

struct TestParameterInfo
{
    std::string id;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    // Selects an int parameter over a float one; the limits and the default are then cast to int,
    // which cuts off fractions.
    bool integer = false;
};

class SequencerHost : public TestProcessorBase
{
public:
    explicit SequencerHost(const std::vector<TestParameterInfo>& infos)
        : TestProcessorBase(BusesProperties()), undoManager(30000, 30),
          state(*this, &undoManager, "Parameters", layout(infos))
    {
        for (std::size_t i = 0; i < infos.size(); ++i)
        {
            const auto& s = infos[i];
            models.push_back(std::make_unique<Parameter>(static_cast<int>(i), s.id, s.minimum, s.maximum,
                                                         s.defaultValue, s.integer ? UnitInteger : UnitPlain,
                                                         std::vector<ParameterFlags>{}, 1.0f));
        }
    }

    // "Step0".."Step<n-1>" over 0..1, then, with modes, "Mode0".."Mode<n-1>" whole numbers 0..4.
    static std::vector<TestParameterInfo> steps(int n, bool modes, float defaultValue = 0.5f)
    {
        // The order fixes the positions: with n = 16 and modes, models 0 to 15 are the steps and
        // 16 to 31 the modes, so the mode of step i is model(n + i).
        std::vector<TestParameterInfo> infos;
        for (int i = 0; i < n; ++i)
            infos.push_back({"Step" + std::to_string(i), 0.0f, 1.0f, defaultValue});
        if (modes)
            for (int i = 0; i < n; ++i)
                infos.push_back({"Mode" + std::to_string(i), 0.0f, 4.0f, 0.0f, true});
        return infos;
    }

    Parameter* model(std::size_t i) { return models[i].get(); }
    std::vector<Parameter*> modelsFrom(std::size_t first, std::size_t count)
    {
        // A range past the end is cut short: with 16 models, first 10 and count 20 give the six
        // models 10 to 15.
        std::vector<Parameter*> list;
        for (std::size_t i = first; i < first + count && i < models.size(); ++i)
            list.push_back(models[i].get());
        return list;
    }
    // The id must be one passed to the constructor: getParameter returns null for an unknown one,
    // and the result is dereferenced.
    juce::RangedAudioParameter& host(const std::string& id) { return *state.getParameter(juce::String(id)); }
    float plain(const std::string& id) { return state.getRawParameterValue(juce::String(id))->load(); }
    void setPlain(const std::string& id, float value)
    {
        auto& p = host(id);
        // The host side takes normalised values: 3 on a 0..4 range is sent as 0.75.
        p.setValueNotifyingHost(p.convertTo0to1(value));
    }

    // Writes pending values into the tree and forgets the undo history, so a test counts only
    // its own edits.
    void settle()
    {
        // The flush writes through the undo manager, so it has to come before the clear; otherwise
        // setup changes would end up in the history.
        state.copyState();
        undoManager.clearUndoHistory();
    }

    const juce::String getName() const override { return "Sequencer host"; }

    // Declared before the state, which is given its address on construction and must be destroyed
    // first.
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout layout(const std::vector<TestParameterInfo>& infos)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout result;
        for (const auto& s : infos)
        {
            const juce::ParameterID id{juce::String(s.id), 1};
            if (s.integer)
                result.add(std::make_unique<juce::AudioParameterInt>(id, juce::String(s.id),
                                                                     static_cast<int>(s.minimum),
                                                                     static_cast<int>(s.maximum),
                                                                     static_cast<int>(s.defaultValue)));
            else
                result.add(std::make_unique<juce::AudioParameterFloat>(
                    id, juce::String(s.id), juce::NormalisableRange<float>(s.minimum, s.maximum), s.defaultValue));
        }
        return result;
    }

    std::vector<std::unique_ptr<Parameter>> models;
};

struct RightClickRecorder : UIContainerDelegate
{
    void onRightClickOnControl(std::vector<ControlParameter> parameters) override { reports.push_back(parameters); }
    std::vector<std::vector<ControlParameter>> reports;
};

// A control with a host of its own, for the controls sheet: the control fills the component.
template <class Control>
class SequencerHostedControl : public juce::Component
{
public:
    explicit SequencerHostedControl(const std::vector<TestParameterInfo>& infos) : host(infos) {}

    void hold(std::unique_ptr<Control> newControl)
    {
        control = std::move(newControl);
        addAndMakeVisible(*control);
    }
    void resized() override
    {
        // Sizing may happen before hold(), which sets no bounds itself.
        if (control != nullptr)
            control->setBounds(getLocalBounds());
    }

    // Declared before the control, so the control is destroyed while its parameters and state
    // still exist.
    SequencerHost host;
    std::unique_ptr<Control> control;
};

} // namespace quarzel::ui_test
