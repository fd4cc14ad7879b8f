/*
 * Connects a slider to a host parameter and feeds its look with the colours, texts and modulated
 * value to draw. User edits travel from the slider through the attachment to the host, with this
 * class as a second slider listener that brackets each drag in an undo step. The modulated value
 * comes the other way, polled by update once attach has found the parameter's feedback cells. The
 * slider holds a pointer to the look, so the order of teardown matters.
 */
#include "UI/Controls/Slider/SliderContainer.h"

#include <cmath>

#include "Parameters/Parameter.h"

SliderContainer::SliderContainer(std::string title) : UIContainer(std::move(title))
{
    build(false);
}

SliderContainer::SliderContainer(Parameter* parameterToEdit, std::string title, bool reversed,
                                 std::vector<std::string> titles)
    : UIContainer(parameterToEdit, std::move(title))
{
    build(reversed);
    look.titles = std::move(titles);
    look.parameter = parameterToEdit;
}

void SliderContainer::build(bool reversed)
{
    slider = reversed ? std::make_unique<ReverseSlider>() : std::make_unique<CustomSlider>();
    slider->setSliderStyle(juce::Slider::LinearVertical);
    slider->setTextBoxStyle(juce::Slider::NoTextBox, true, 78, 30);
    look.mainColor = mainColor;
    slider->setLookAndFeel(&look);
    addAndMakeVisible(*slider);
}

SliderContainer::~SliderContainer()
{
    // The look is declared after the slider and so would be destroyed first; the slider has to let
    // go of it here. The attachment refers to the slider and must go before it.
    slider->setLookAndFeel(nullptr);
    slider->removeListener(this);
    attachment.reset();
    sliderAttachment = nullptr;
    slider.reset();
}

void SliderContainer::setParameter(ParameterBase* newParameter)
{
    UIContainer::setParameter(newParameter);
    // The look gets null when the new parameter is not a Parameter.
    look.parameter = dynamic_cast<Parameter*>(newParameter);
}

void SliderContainer::attach(juce::AudioProcessorValueTreeState& newState)
{
    if (parameter == nullptr)
        return;
    const juce::String id(parameter->name);
    if (newState.getParameter(id) == nullptr)
        return;
    // On a second attach the old listener and attachment go first, so that the slider never drives
    // two attachments and the listener order set up below holds again.
    slider->removeListener(this);
    attachment.reset();
    state = &newState;
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(newState, id, *slider);
    sliderAttachment = attachment.get();
    // Added after the attachment, so called before it: the undo step opens before the
    // attachment's gesture and closes before it ends.
    slider->addListener(this);

    processor = &newState.processor;
    live = FeedbackCells::find(newState, *parameter);
    alwaysUpdate = live.exists();
}

void SliderContainer::sliderDragStarted(juce::Slider*)
{
    if (state != nullptr)
        ParameterEdit::beginUndoStep(*state);
}

void SliderContainer::sliderDragEnded(juce::Slider*)
{
    if (state != nullptr)
        ParameterEdit::endUndoStep(*state);
}

void SliderContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    look.mainColor = colour;
    repaint();
}

void SliderContainer::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    look.isGrey = grey;
    repaint();
}

void SliderContainer::setForceAdapt(bool adapt)
{
    forceAdapt = adapt;
    resized();
}

void SliderContainer::setIsHorizontal(bool horizontal, bool centered)
{
    slider->setSliderStyle(horizontal ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical);
    look.isCentered = centered;
    // The look's cached bar was built for the other orientation.
    look.setModulatedValue(look.modulatedValue, look.isModulated);
    resized();
}

void SliderContainer::setValueText(juce::String text)
{
    look.valueText = std::move(text);
    repaint();
}

void SliderContainer::update()
{
    if (processor == nullptr || !live.exists())
        return;
    const float v = live.value();
    // NaN differs from every value, itself included, so it is redrawn on each tick; other values
    // are redrawn only when they change.
    if (v != lastLiveValue || std::isnan(v))
    {
        lastLiveValue = v;
        look.setModulatedValue(v, live.isModulated());
        repaint();
    }
}

void SliderContainer::resized()
{
    UIContainer::resized();
    // Rotary sliders use the full width and the full height below the label; the margins apply to
    // faders only.
    const bool knob = slider->getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag;
    const float l = knob ? 0.0f : getLeftMargin();
    const float r = knob ? 0.0f : getRightMargin();
    const float t = knob ? 0.0f : getTopMargin();
    const float b = knob ? 0.0f : getBottomMargin();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float label = getLabelHeight();
    int sw = static_cast<int>(w - (l + r));
    // Narrows the fader by the label height less 6: width 100 with margins of 10 gives 80, and a
    // label of 20 makes that 66.
    if (forceAdapt)
        sw = static_cast<int>(static_cast<float>(sw) - label + 6.0f);
    const int ah = static_cast<int>(h - (b + t));
    // Centred in the full width, so a margin on one side only narrows the slider from both sides.
    // At height 100, with margins of 10 and a label of 20, it spans 30 to 90.
    slider->setBounds((getWidth() - sw) / 2, static_cast<int>(label + t), sw,
                      static_cast<int>(static_cast<float>(ah) - label));
}
