/*
 * Runs a two-state button for a parameter, with host changes and clicks meeting in pendingState.
 * parameterChanged() stores the state and raises isDirty; update() later moves it to the button on
 * the tick. A click runs updateState(), which flips the stored state and writes the parameter.
 * Appearance settings go into buttonLook, which draws the button.
 */
#include "UI/Controls/OnOff/OnOffContainer.h"

#include <cmath>

#include "Parameters/Parameter.h"

OnOffContainer::OnOffContainer(Parameter* parameterToEdit, std::string text, std::vector<std::string> texts)
    : UIContainer(parameterToEdit, std::move(text)), button(std::make_unique<Button>())
{
    addAndMakeVisible(*button);
    setStringValues(std::move(texts));
    buttonLook.mainColor = mainColor;
    buttonLook.isGrey = isGrey;
    button->setLookAndFeel(&buttonLook);
    alwaysUpdate = true;
    // Through the virtual table: derived switches replace the action.
    button->onClick = [this] { updateState(); };
}

OnOffContainer::~OnOffContainer()
{
    // Listening ends first, so that no report arrives during teardown; the look is then detached
    // while button and look both still exist.
    edit.stopListening(*this);
    button->setLookAndFeel(nullptr);
    button.reset();
}

void OnOffContainer::setStringValues(std::vector<std::string> texts)
{
    // One text serves both states, two are on then off; any other number keeps the present texts.
    if (texts.size() == 1)
    {
        buttonLook.onText = juce::String(texts[0]);
        buttonLook.offText = juce::String(texts[0]);
    }
    else if (texts.size() == 2)
    {
        buttonLook.onText = juce::String(texts[0]);
        buttonLook.offText = juce::String(texts[1]);
    }
    repaint();
}

void OnOffContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    // Binds once, but valueTreeState is set only on success, so a failed attach can be repeated.
    if (parameter == nullptr || valueTreeState != nullptr)
        return;
    parameterId = juce::String(parameter->name);
    if (edit.bindAndListen(state, parameterId, *this))
        valueTreeState = &state;
}

void OnOffContainer::parameterChanged(const juce::String&, float value)
{
    // The nearest whole number, halves away from zero, is not 0.
    pendingState.store(std::abs(value) >= 0.5f, std::memory_order_relaxed);
    // Release order, paired with the acquire in update(), makes the state stored above visible to
    // whoever sees the flag.
    isDirty.store(true, std::memory_order_release);
}

void OnOffContainer::update()
{
    // The flag is cleared before the state is read, so a change arriving in between raises it
    // again for the next tick.
    if (!isDirty.exchange(false, std::memory_order_acq_rel))
        return;
    // Sent without notification, since a notified change would run onClick and write the parameter
    // back.
    button->setToggleState(pendingState.load(std::memory_order_relaxed), juce::dontSendNotification);
}

void OnOffContainer::updateState()
{
    // The state last heard decides, not the button's own lit state.
    const bool wasOn = pendingState.load();
    // Flipped at once, so a second click toggles back even before the first change is reported.
    pendingState.store(!wasOn);
    edit.setPlainValue(wasOn ? 0.0f : 1.0f);
}

void OnOffContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    buttonLook.mainColor = colour;
    repaint();
}

void OnOffContainer::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    isGrey = grey;
    buttonLook.isGrey = grey;
    repaint();
}

void OnOffContainer::setForceSmall(bool b)
{
    forceSmall = b;
    resized();
}

void OnOffContainer::setForceSquare(bool b)
{
    buttonLook.forceSquare = b;
    repaint();
}

void OnOffContainer::setIsStateButton()
{
    setDisplayTitle(false);
    buttonLook.isStateButton = true;
    buttonLook.isWaveform = true;
    buttonLook.onText = {};
    buttonLook.offText = {};
    repaint();
}

// Unlike setIsStateButton(), this leaves the title setting alone.
void OnOffContainer::setIsRecordButton()
{
    buttonLook.isRecordButton = true;
    buttonLook.isWaveform = true;
    buttonLook.onText = {};
    buttonLook.offText = {};
    repaint();
}

void OnOffContainer::resized()
{
    UIContainer::resized();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float t = titleHeight;
    // A small box is a square of a third of the width, centred below the title: 90 by 120 with a
    // title of 20 and no margins puts a box of 30 at x 30, y 55.
    const float boxWidth = forceSmall ? w / 3.0f : w;
    const float boxHeight = forceSmall ? w / 3.0f : h - t;
    const float left = getLeftMargin(), right = getRightMargin(), top = getTopMargin(), bottom = getBottomMargin();
    const float x = left + (w - boxWidth) / 2.0f;
    const float y = top + t + (h - t - boxHeight) / 2.0f;
    button->setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(boxWidth - left - right),
                      static_cast<int>(boxHeight - top - bottom));
}
