#pragma once

// A host processor with the parameters the library's curve and table displays edit, and an
// undo manager: "Position" 0..100 (default 50), "Morph" -100..100 (0), "Symmetry" on/off (off),
// "Curve" -0.9..0.9 (0.2), "CurveType" 0..1 (0), "OutputOffset" -100..100 (0), "InputOffset"
// -1.6..1.6 (0). List parameters of the same names and ranges go with them.

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

#include "Parameters/Parameter.h"
#include "ControlsTestSupport.h"

namespace quarzel::ui_test
{
class LibraryTestHost : public TestProcessorBase
{
public:
    LibraryTestHost()
        : TestProcessorBase(BusesProperties()), undoManager(30000, 30),
          state(*this, &undoManager, "Parameters", layout())
    {
        curveType.textFunction = [](int position) -> std::string { return position == 0 ? "Positive" : "Negative"; };
    }

    const juce::String getName() const override { return "Library"; }

    juce::RangedAudioParameter& parameter(const juce::String& id) { return *state.getParameter(id); }
    float plain(const juce::String& id) { return state.getRawParameterValue(id)->load(); }
    void setPlain(const juce::String& id, float value)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    }

    Parameter position{0, "Position", 0.0f, 100.0f, 50.0f, UnitPercent, {}, 1.0f};
    Parameter morph{1, "Morph", -100.0f, 100.0f, 0.0f, UnitPercent, {}, 1.0f};
    Parameter symmetry{2, "Symmetry", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f};
    Parameter curve{3, "Curve", -0.9f, 0.9f, 0.2f, UnitPlain, {}, 1.0f};
    Parameter curveType{4, "CurveType", 0.0f, 1.0f, 0.0f, UnitInteger, {FlagStepped}, 1.0f};
    Parameter outputOffset{5, "OutputOffset", -100.0f, 100.0f, 0.0f, UnitPercent, {}, 1.0f};
    Parameter inputOffset{6, "InputOffset", -1.6f, 1.6f, 0.0f, UnitPlain, {}, 1.0f};

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        const auto add = [&l](const char* id, float minimum, float maximum, float initial) {
            l.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{id, 1}, id,
                                                              juce::NormalisableRange<float>(minimum, maximum),
                                                              initial));
        };
        add("Position", 0.0f, 100.0f, 50.0f);
        add("Morph", -100.0f, 100.0f, 0.0f);
        l.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"Symmetry", 1}, "Symmetry", false));
        add("Curve", -0.9f, 0.9f, 0.2f);
        l.add(std::make_unique<juce::AudioParameterInt>(juce::ParameterID{"CurveType", 1}, "CurveType", 0, 1, 0));
        add("OutputOffset", -100.0f, 100.0f, 0.0f);
        add("InputOffset", -1.6f, 1.6f, 0.0f);
        return l;
    }
};

// Counts the repaints a visible, sized component asks for. Installed as the component's cached
// image (which the component owns), so it also stops the component from painting: take it off
// (setCachedComponentImage(nullptr)) before painting.
struct RepaintCounter : juce::CachedComponentImage
{
    static RepaintCounter& install(juce::Component& component)
    {
        auto* counter = new RepaintCounter();
        component.setCachedComponentImage(counter);
        counter->count = 0;
        return *counter;
    }

    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++count;
        return true;
    }
    void releaseResources() override {}

    int count = 0;
};
} // namespace quarzel::ui_test
