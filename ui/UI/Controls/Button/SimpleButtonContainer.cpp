/*
 * Wraps a text button and forwards its clicks to a delegate. The button paints through `look`,
 * which holds its own copies of the colour and grey state, so each setter updates the base, then
 * the copy, then repaints.
 */
#include "UI/Controls/Button/SimpleButtonContainer.h"

#include "Parameters/Parameter.h"

SimpleButtonContainer::SimpleButtonContainer(Parameter* parameterToReport, std::string text)
    : UIContainer(parameterToReport, text), button(std::make_unique<LeftClickButton<juce::TextButton>>())
{
    addAndMakeVisible(*button);
    button->setLookAndFeel(&look);
    // The title label would upper-case it; the caption keeps the title as given.
    button->setButtonText(juce::String(text));
    button->onClick = [this] { buttonClicked(button.get()); };
    look.mainColor = mainColor;
    look.isGrey = isGrey;
    setDisplayTitle(false);
}

SimpleButtonContainer::~SimpleButtonContainer()
{
    // `look` is destroyed before `button` by declaration order, so the button is detached and
    // deleted here while `look` still exists.
    button->setLookAndFeel(nullptr);
    button.reset();
}

void SimpleButtonContainer::buttonClicked(juce::Button*)
{
    // Without a delegate a click does nothing. The delegate gets this container, not the inner
    // button, so one delegate can tell several controls apart.
    if (clickDelegate != nullptr)
        clickDelegate->onButtonClicked(this);
}

void SimpleButtonContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    look.mainColor = colour;
    repaint();
}

void SimpleButtonContainer::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    look.isGrey = grey;
    repaint();
}

void SimpleButtonContainer::resized()
{
    UIContainer::resized();
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    button->setBounds(static_cast<int>(l), static_cast<int>(t), static_cast<int>(w - (l + r)),
                      static_cast<int>(h - (b + t)));
}
