/*
 * Connects an LED view to the feedback values the engine keeps for one parameter. attach passes
 * the values on, setMainColor the colour, and resized the space inside the margins and below the
 * title.
 */
#include "UI/Controls/Meters/LEDContainer.h"

#include "DSPKernel.h"
#include "Parameters/Parameter.h"
#include "Processors/PluginProcessor.h"

LEDContainer::LEDContainer(ParameterUI* parameterToShow, std::string title)
    : UIContainer(parameterToShow, std::move(title)), view(std::make_unique<LEDView>())
{
    addAndMakeVisible(*view);
    alwaysUpdate = true;
}

LEDContainer::~LEDContainer()
{
    view.reset();
}

void LEDContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    auto* processor = dynamic_cast<PluginProcessor*>(&state.processor);
    // The cast gives null for an unrelated processor type. The sign of the index is checked before
    // the conversion to size_t, which would turn a negative one into a huge number. When a check
    // fails, the view keeps what it had.
    if (parameter == nullptr || parameter->index < 0 || processor == nullptr || processor->kernel == nullptr)
        return;
    auto& slots = processor->kernel->feedbackSlots;
    const auto index = static_cast<std::size_t>(parameter->index);
    if (index < slots.size() && slots[index] != nullptr)
        view->setValues(slots[index], parameter->feedbackCount);
}

void LEDContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    view->mainColor = colour;
    view->repaint();
}

void LEDContainer::resized()
{
    UIContainer::resized();
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // At 60 x 100 with side margins of 5, top and bottom margins of 4 and a title of 12, the view
    // is 50 x 80 at (5, 16).
    view->setBounds(static_cast<int>(l), static_cast<int>(t + titleHeight), static_cast<int>(w - (l + r)),
                    static_cast<int>(h - titleHeight - (t + b)));
}
