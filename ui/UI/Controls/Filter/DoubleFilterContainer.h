#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UI/Controls/Filter/DoubleFilterView.h"
#include "UI/Controls/UIContainer.h"

// The two-filter response control: binds its view to the host parameters of both filters,
// listens to all of them, hands the view the engine's live values, and reports both
// frequencies on a right click, the second filter's first.
class DoubleFilterContainer : public UIContainer, public juce::AudioProcessorValueTreeState::Listener
{
public:
    DoubleFilterContainer(FilterParameterGroup first, FilterParameterGroup second, std::string title);
    ~DoubleFilterContainer() override;

    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void setIsGrey(bool grey) override;
    // The view, then the switches.
    void update() override;
    // Any thread: the view stores the change and marks itself.
    void parameterChanged(const juce::String& id, float value) override;
    std::vector<ControlParameter> getRightClickParameters(const juce::MouseEvent& event) override;

    // Filter 0 or 1.
    void setCurrentState(int filter, bool on) { view->setCurrentState(filter, on); }
    void setType(int filter, BiquadFilterType type) { view->setType(filter, type); }

    void resized() override;

    std::unique_ptr<DoubleFilterView> view;

private:
    void detach();

    juce::AudioProcessorValueTreeState* attachedState = nullptr;
    std::vector<juce::String> listenedIds;
};
