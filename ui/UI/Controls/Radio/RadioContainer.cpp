/*
 * Keeps a row or column of toggle buttons in step with one parameter, in both directions. An
 * incoming value is parked in pendingValue by parameterChanged; update later takes it, has
 * positionOf find the button and lights that one silently, so nothing is written back. A click
 * takes the other way, through updateState into edit. The buttons point at look objects held by
 * this class, so replacing or destroying a look means moving its buttons off it first.
 */
#include "UI/Controls/Radio/RadioContainer.h"

#include <cmath>

#include "Parameters/Parameter.h"

namespace
{
// One number serves every container, because JUCE applies a radio group only among children of the
// same parent.
constexpr int radioGroup = 1;
}

RadioContainer::RadioContainer(Parameter* parameterToEdit, std::string text, std::vector<std::string> texts)
    : UIContainer(parameterToEdit, std::move(text))
{
    alwaysUpdate = true;
    buttonLook.mainColor = mainColor;
    buttonLook.isGrey = isGrey;
    buttonLook.forceSquare = false;
    if (!texts.empty())
    {
        for (std::size_t i = 0; i < texts.size(); ++i)
            addButton(static_cast<int>(i), texts[i]);
    }
    else if (parameterToEdit != nullptr && parameterToEdit->textFunction != nullptr)
    {
        // Both ends are included: a range of 0 to 3 gives the four values 0, 1, 2 and 3, while a
        // maximum of 2.5 stops at 2.
        for (int k = static_cast<int>(parameterToEdit->minimum); parameterToEdit->maximum >= static_cast<float>(k); ++k)
            addButton(k, parameterToEdit->textFunction(k));
    }
}

RadioContainer::~RadioContainer()
{
    edit.stopListening(*this);
    // The vector of buttons is declared before the looks and would be destroyed after them.
    // Releasing the looks and clearing the buttons here keeps a button from outliving the look it
    // points at.
    for (auto& button : buttons)
        button->setLookAndFeel(nullptr);
    buttons.clear();
}

void RadioContainer::addButton(int value, std::string text)
{
    auto button = std::make_unique<Button>();
    addAndMakeVisible(*button);
    button->setLookAndFeel(&buttonLook);
    button->setButtonText(juce::String(text));
    button->setRadioGroupId(radioGroup, juce::dontSendNotification);
    // The unique_ptr is moved into the vector below, but the button stays at the same address. The
    // button owns the lambda, so the captured pointer lives as long as the action.
    auto* raw = button.get();
    button->onClick = [this, raw, value] { updateState(raw, value); };
    buttons.push_back(std::move(button));
    buttonValues.push_back(value);
}

void RadioContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    // A second call does nothing once bound. valueTreeState is set only on success, so a failed
    // binding can be tried again.
    if (parameter == nullptr || valueTreeState != nullptr)
        return;
    parameterId = juce::String(parameter->name);
    if (edit.bindAndListen(state, parameterId, *this))
        valueTreeState = &state;
}

void RadioContainer::parameterChanged(const juce::String&, float value)
{
    pendingValue.store(value);
}

int RadioContainer::positionOf(float value) const
{
    const auto n = static_cast<double>(buttons.size());
    if (!std::isfinite(value) || buttons.empty())
        return -1;
    // Normalized, 0.5 among five buttons gives round(0.5 * 4) = 2. Otherwise the first button's
    // value is subtracted: with values starting at 1, 3.0 gives position 2, which relies on the
    // values being consecutive. The range is checked before the conversion to int, which could not
    // hold a huge value.
    const double position = isNormalized ? std::round(static_cast<double>(value) * (n - 1.0))
                                         : std::trunc(static_cast<double>(value)) - buttonValues.front();
    return position >= 0.0 && position < n ? static_cast<int>(position) : -1;
}

void RadioContainer::update()
{
    float value = 0.0f;
    if (!pendingValue.take(value))
        return;
    // A value outside the buttons gives -1 and leaves the lit button as it is.
    const int position = positionOf(value);
    if (position >= 0)
        buttons[static_cast<std::size_t>(position)]->setToggleState(true, juce::dontSendNotification);
}

int RadioContainer::getLitPosition() const
{
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->getToggleState())
            return static_cast<int>(i);
    return -1;
}

void RadioContainer::updateState(juce::ToggleButton* button, int value)
{
    // The group also runs the click action of the button it turns off: that one writes nothing.
    if (button == nullptr || !button->getToggleState())
        return;
    const int n = buttonsCount();
    float plain = static_cast<float>(value);
    // With four buttons, value 3 becomes 3 / 3 = 1 and value 1 becomes 0.333, which positionOf
    // rounds back to 1. This expects values counted from 0. A single button writes 0 instead of
    // dividing by zero.
    if (isNormalized)
        plain = n > 1 ? static_cast<float>(value) / static_cast<float>(n - 1) : 0.0f;
    edit.setPlainValue(plain);
}

void RadioContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    // Only the shared look changes: buttons coloured through setColors keep their own colours.
    buttonLook.mainColor = colour;
    repaint();
}

void RadioContainer::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    isGrey = grey;
    buttonLook.isGrey = grey;
    for (auto& look : buttonLooks)
        look->isGrey = grey;
    repaint();
}

void RadioContainer::setIsWaveform(bool b)
{
    buttonLook.isWaveform = b;
    repaint();
}

void RadioContainer::setIsHorizontal(bool b)
{
    isHorizontal = b;
    // The control's size has not changed, so JUCE would not call this by itself.
    resized();
}

void RadioContainer::setForceAdapt(bool b)
{
    forceAdapt = b;
    resized();
}

void RadioContainer::setMaxTextCharacterCount(int n)
{
    buttonLook.maxTextCharacterCount = n;
    for (auto& look : buttonLooks)
        look->maxTextCharacterCount = n;
    repaint();
}

void RadioContainer::setColors(std::vector<juce::Colour> colours)
{
    // Clearing buttonLooks destroys the looks of an earlier call, so the buttons go back to the
    // shared look first. It also covers buttons that a shorter new list no longer reaches.
    for (auto& button : buttons)
        button->setLookAndFeel(&buttonLook);
    buttonLooks.clear();
    for (std::size_t i = 0; i < buttons.size() && i < colours.size(); ++i)
    {
        auto look = std::make_unique<ButtonLookAndFeel>();
        look->mainColor = colours[i];
        look->forceSquare = false;
        // Grey state and text limit are copied so that settings made before this call also hold
        // for the new look.
        look->isGrey = isGrey;
        look->maxTextCharacterCount = buttonLook.maxTextCharacterCount;
        buttons[i]->setLookAndFeel(look.get());
        buttonLooks.push_back(std::move(look));
    }
    repaint();
}

void RadioContainer::resized()
{
    UIContainer::resized();
    if (buttons.empty())
        return;
    const float lineWidth = getMetrics().getRectLineWidth();
    const float left = getLeftMargin(), right = getRightMargin(), top = getTopMargin(), bottom = getBottomMargin();
    const float t = titleHeight;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float n = static_cast<float>(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        const float fi = static_cast<float>(i);
        float x, y, bw, bh;
        if (isHorizontal)
        {
            // The gaps come off before dividing: 320 wide without margins, three buttons and a gap
            // of 10 give (320 - 20) / 3 = 100, at x = 0, 110 and 220.
            bw = (w - left - right - (n - 1.0f) * lineWidth) / n;
            bh = h - t - top - bottom;
            x = left + fi * (bw + lineWidth);
            y = top + t;
        }
        else
        {
            bw = w - left - right;
            // Caps the column's width at the height below the title. At 300 by 120 with a title of
            // 20 and no margins, the buttons become 100 wide and start at x = 100, centred in the
            // control.
            if (forceAdapt)
                bw = std::min(bw, h - t);
            bh = (h - t - top - bottom - (n - 1.0f) * lineWidth) / n;
            x = (w - bw) / 2.0f;
            y = top + t + fi * (bh + lineWidth);
        }
        buttons[i]->setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(bw), static_cast<int>(bh));
    }
}
