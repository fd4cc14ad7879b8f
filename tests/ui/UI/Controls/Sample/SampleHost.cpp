/*
 * Builds the processor that stands in for the plug-in when a sample editor is tested. The same
 * eight names exist twice, in the same order: as host parameters inside the value tree state,
 * which tests set and read by id, and as model parameters handed to the editor. Changes to the
 * host parameters pass through the state into the undo manager, which lets tests count undo steps.
 */
#include "SampleHost.h"

namespace quarzel::ui_test
{

namespace
{
// The ranges have no interval and no skew, so a marker dragged to 30 % is stored as 30 and not
// snapped to a step. Mode is an integer from 0 to 2.
juce::AudioProcessorValueTreeState::ParameterLayout sampleLayout()
{
    using Range = juce::NormalisableRange<float>;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"Reverse", 1}, "Reverse", false));
    layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{"Level", 1}, "Level",
                                                           Range(-60.0f, 6.0f), 0.0f));
    layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{"Start", 1}, "Start",
                                                           Range(0.0f, 100.0f), 0.0f));
    layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{"End", 1}, "End",
                                                           Range(0.0f, 100.0f), 100.0f));
    layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{"LoopStart", 1}, "LoopStart",
                                                           Range(0.0f, 100.0f), 0.0f));
    layout.add(std::make_unique<juce::AudioParameterInt>(juce::ParameterID{"Mode", 1}, "Mode", 0, 2, 0));
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"Loop", 1}, "Loop", false));
    layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{"Crossfade", 1}, "Crossfade",
                                                           Range(0.0f, 100.0f), 0.0f));
    return layout;
}
} // namespace

// The state keeps a pointer to the undo manager, so undoManager has to stay declared before state
// in the class: it is then built first and destroyed last.
SampleHost::SampleHost()
    : TestProcessorBase(BusesProperties()), undoManager(30000, 30),
      state(*this, &undoManager, "Parameters", sampleLayout())
{
    models.push_back(std::make_unique<Parameter>(0, "Reverse", 0.0f, 1.0f, 0.0f, UnitOnOff,
                                                 std::vector<ParameterFlags>{FlagStepped}, 1.0f));
    models.push_back(std::make_unique<Parameter>(1, "Level", -60.0f, 6.0f, 0.0f, UnitDecibels,
                                                 std::vector<ParameterFlags>{}, 1.0f));
    // The first pair is spelled out to fix the element type for the braced ones after it. The
    // indices carry on from Level at 1.
    for (auto [index, name] : {std::pair{2, "Start"}, {3, "End"}, {4, "LoopStart"}})
        models.push_back(std::make_unique<Parameter>(index, name, 0.0f, 100.0f, 0.0f, UnitPercent,
                                                     std::vector<ParameterFlags>{}, 1.0f));
    models.push_back(std::make_unique<Parameter>(5, "Mode", 0.0f, 2.0f, 0.0f, UnitInteger,
                                                 std::vector<ParameterFlags>{FlagStepped}, 1.0f));
    models.push_back(std::make_unique<Parameter>(6, "Loop", 0.0f, 1.0f, 0.0f, UnitOnOff,
                                                 std::vector<ParameterFlags>{FlagStepped}, 1.0f));
    models.push_back(std::make_unique<Parameter>(7, "Crossfade", 0.0f, 100.0f, 0.0f, UnitPercent,
                                                 std::vector<ParameterFlags>{}, 1.0f));
}

// Plain pointers into models, valid as long as the host lives, so an editor built from them must
// go first. The vector is a fresh one on each call: a test can shorten it without touching the
// models.
std::vector<Parameter*> SampleHost::linked()
{
    std::vector<Parameter*> list;
    for (auto& m : models)
        list.push_back(m.get());
    return list;
}

} // namespace quarzel::ui_test
