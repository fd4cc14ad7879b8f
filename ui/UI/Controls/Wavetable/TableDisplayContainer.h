#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LookAndFeel/ButtonLookAndFeel.h"
#include "UI/Controls/Button/LeftClickButton.h"
#include "UI/Controls/Slider/SliderContainer.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// What the wavetable and table-waveshaper controls share: a window over the owner's table, a
// vertical slider on the first parameter at its right, a horizontal slider on the second below
// it and a 2D/3D toggle in the corner. No title. The derived control owns the window.
class TableDisplayContainer : public UIContainer
{
public:
    using Toggle = LeftClickButton<juce::ToggleButton>;

    ~TableDisplayContainer() override;

    void attach(juce::AudioProcessorValueTreeState& state) override;
    void update() override;
    void resized() override;
    // Toggle click: remembered in the owner's flag, handed to the window.
    void updateVisualisationMode();
    // Both parameters, for a right click on the control's own area; a click on a child (the
    // window or a slider) is not the container's.
    std::vector<ControlParameter> getRightClickParameters(const juce::MouseEvent& event) override;

    std::unique_ptr<Toggle> toggle;
    ButtonLookAndFeel look;
    std::unique_ptr<SliderContainer> verticalSlider;
    std::unique_ptr<SliderContainer> horizontalSlider;
    bool* modeFlag = nullptr;
    Parameter* firstParameter = nullptr;
    Parameter* secondParameter = nullptr;

protected:
    // Shares of the inner width taken by the slider column and the slider row.
    TableDisplayContainer(Parameter* first, Parameter* second, std::string title, float columnShare, float rowShare,
                          bool stacked);

    // Adds the window and the rest of the children, in their order.
    void addChildren(juce::Component& window);
    // Takes the owner's mode flag and shows its choice (switching the window when it differs).
    void takeModeFlag(bool* flag);

    virtual void setWindowMode(bool stacked) = 0;
    virtual void bindWindow(juce::AudioProcessorValueTreeState& state, const juce::String& verticalId,
                            const juce::String& horizontalId, const std::atomic<float>* position,
                            const std::atomic<float>* second) = 0;
    virtual void updateWindow() = 0;

    float columnShare;
    float rowShare;
    // Set by addChildren; no layout of the children before.
    juce::Component* windowComponent = nullptr;
};
