#pragma once

// A small plug-in processor for the dynamics, phaser and range controls: the real processor
// frame over a parameter list of its own (thresholds and ratios in dB, frequencies in Hz, a
// display-only parameter with six feedback values), so the controls bind, edit with undo and
// read feedback exactly as in a product.

#include <memory>
#include <string>

#include <juce_audio_processors/juce_audio_processors.h>

class Parameter;
class ParameterUI;
class PluginProcessor;

namespace quarzel::ui_test
{

class DynamicsTestHost
{
public:
    // With ownHome false the host uses the private home of whoever made it (a ProductFixture).
    explicit DynamicsTestHost(bool ownHome = true);
    ~DynamicsTestHost();

    PluginProcessor& processor();
    juce::AudioProcessorValueTreeState& state();
    juce::UndoManager& undoManager();
    // Entries of the list by name; fail the test when there is none.
    Parameter* parameter(const std::string& name);
    ParameterUI* display(const std::string& name);

    float plain(const std::string& id);
    void setPlain(const std::string& id, float value);
    juce::RangedAudioParameter& host(const std::string& id);
    // What the engine publishes into a display parameter's feedback slot.
    void publish(const std::string& display, int slot, float value);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// A control together with the host it is attached to, for the controls sheet: the control
// fills the component and goes before its host.
class HostedControl : public juce::Component
{
public:
    HostedControl(std::unique_ptr<DynamicsTestHost> host, std::unique_ptr<juce::Component> control)
        : host(std::move(host)), control(std::move(control))
    {
        addAndMakeVisible(*this->control);
    }

    void resized() override { control->setBounds(getLocalBounds()); }

    std::unique_ptr<DynamicsTestHost> host;
    std::unique_ptr<juce::Component> control;
};

} // namespace quarzel::ui_test
