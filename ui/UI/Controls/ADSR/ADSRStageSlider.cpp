/*
 * Binds a vertical slider to one parameter and groups each gesture into an undo step. The
 * constructor sets up look and gestures, but edits reach the parameter only after attach() has
 * found it in the state. The state is kept by pointer and must outlive the control's use of it.
 */
#include "UI/Controls/ADSR/ADSRStageSlider.h"

#include "Parameters/Parameter.h"
#include "UI/Controls/ParameterBinding.h"

ADSRStageSlider::ADSRStageSlider(Parameter* p, std::string t) : UIContainer(p, std::move(t))
{
    look.parameter = p;
    look.mainColor = mainColor;
    slider.setLookAndFeel(&look);
    slider.setSliderStyle(juce::Slider::LinearVertical);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.setVelocityBasedMode(false);
    // Drags move the value from where it is: a press alone, or the first press of a double
    // click, changes nothing.
    slider.setSliderSnapsToMousePosition(false);
    // Each gesture of the framework slider (drag, wheel move, double click) is one undo step.
    slider.onDragStart = [this] {
        // Stays null until attach() succeeds; gestures before that open no undo step, and the
        // matching end is skipped too.
        if (state != nullptr)
            ParameterEdit::beginUndoStep(*state);
    };
    slider.onDragEnd = [this] {
        if (state != nullptr)
            ParameterEdit::endUndoStep(*state);
    };
    addAndMakeVisible(slider);
}

ADSRStageSlider::~ADSRStageSlider()
{
    attachment.reset();
    // `look` is declared after `slider` and so destroyed first; the slider must let go of it
    // before that.
    slider.setLookAndFeel(nullptr);
}

void ADSRStageSlider::attach(juce::AudioProcessorValueTreeState& newState)
{
    if (parameter == nullptr)
        return;
    auto* host = newState.getParameter(juce::String(parameter->name));
    if (host == nullptr)
        return;
    state = &newState;
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(newState, juce::String(parameter->name), slider);
    sliderAttachment = attachment.get();
    // The default is stored as a proportion, while the slider wants a real value: on a linear
    // range of 0 to 10, 0.25 becomes 2.5.
    slider.setDoubleClickReturnValue(true, host->convertFrom0to1(host->getDefaultValue()));
}

void ADSRStageSlider::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    look.mainColor = colour;
    slider.repaint();
}

void ADSRStageSlider::resized()
{
    UIContainer::resized();
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    // The title strip is always kept free: height 200, title 20 and margins of 5 put the slider at
    // y = 25 with height 170.
    slider.setBounds(juce::Rectangle<float>(l, t + titleHeight, static_cast<float>(getWidth()) - (l + r),
                                            static_cast<float>(getHeight()) - titleHeight - (t + b))
                         .toNearestInt());
}
