#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UI/Controls/MutableContainer/MutableConfiguration.h"
#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIContainer.h"

class Parameter;
class SliderContainer;
class KnobContainer;
class RadioContainer;
class OnOffContainer;

// One place for three parameters whose controls change with a mutation key: the owner's table
// says, per key, which controls of a fixed pool to show (sliders, knobs, a switch or a radio
// group), their heights, titles, displayed ranges and units, and which control each greys while
// its parameter is 0. A right click offers the configured range instead of the parameter's own.
class MutableContainer : public UIContainer, public juce::AudioProcessorValueTreeState::Listener
{
public:
    struct Control
    {
        UIContainer* container = nullptr;
        int weight = 0;
    };

    MutableContainer(std::vector<Parameter*> parameters, std::string title);
    ~MutableContainer() override;

    // Not owned; read from attach on.
    void setConfiguration(const MutableConfiguration::Table* table) { configuration = table; }
    // Shows the key's controls; an unknown key shows none.
    void setMutation(std::string key);

    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    // Applies the values the listener stored, then ticks the shown controls.
    void update() override;
    // Any thread: stores the value for the tick.
    void parameterChanged(const juce::String& id, float value) override;

    // Value text and grey link of position `index` for parameter value x.
    void updateValue(int index, float x);

    std::vector<ControlParameter> getRightClickParameters(const juce::MouseEvent& event) override;
    void paint(juce::Graphics&) override {}
    void resized() override;

    const std::vector<std::unique_ptr<Control>>& getActiveControls() const { return activeControls; }
    const std::vector<UIContainer*>& getPool() const { return pool; }
    SliderContainer& getSlider(int i) { return *sliders[static_cast<std::size_t>(i)]; }
    KnobContainer& getKnob(int i) { return *knobs[static_cast<std::size_t>(i)]; }
    RadioContainer& getRadio() { return *radio; }
    OnOffContainer& getOnOff() { return *onOff; }

    const MutableConfiguration::Table* configuration = nullptr;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    std::string mutation = "Volume";
    std::vector<Parameter*> parameters;
    std::vector<juce::RangedAudioParameter*> hostParameters;

private:
    // The key's list, or null when there is none.
    const std::vector<MutableConfiguration::Control*>* currentList() const;
    void updateControls();
    void layoutControls();

    std::vector<std::unique_ptr<SliderContainer>> sliders;
    std::vector<std::unique_ptr<KnobContainer>> knobs;
    std::unique_ptr<RadioContainer> radio;
    std::unique_ptr<OnOffContainer> onOff;
    std::vector<UIContainer*> pool;
    std::vector<std::unique_ptr<Control>> activeControls;
    std::unique_ptr<PendingValue[]> pendingValues;
    std::vector<bool> listening;
};
