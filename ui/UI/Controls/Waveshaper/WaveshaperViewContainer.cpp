/*
 * Hands the owner's curve choice, amounts, colour and grey state to the window that draws the
 * curve. The setters for the curve and the amounts compare first, so repeated calls with equal
 * values cost no repaint.
 */
#include "UI/Controls/Waveshaper/WaveshaperViewContainer.h"

#include "Parameters/Parameter.h"

WaveshaperViewContainer::WaveshaperViewContainer(Parameter* parameterToShow, std::string title)
    : UIContainer(parameterToShow, std::move(title)), window(std::make_unique<WaveshaperWindow>())
{
    addAndMakeVisible(*window);
}

WaveshaperViewContainer::WaveshaperViewContainer(Parameter* parameterToShow, Parameter* outputOffset,
                                                 Parameter* inputOffset, std::string title)
    : WaveshaperViewContainer(parameterToShow, std::move(title))
{
    // Both must be set before attach, because bindParameters reads them there and binds nothing if
    // either is null.
    window->outputOffsetSettings = outputOffset;
    window->inputOffsetSettings = inputOffset;
}

void WaveshaperViewContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    window->bindParameters(state);
}

void WaveshaperViewContainer::setAlgorithm(WaveshaperWindow::Algorithm algorithm)
{
    if (algorithm == window->algorithm)
        return;
    window->algorithm = algorithm;
    window->repaint();
}

void WaveshaperViewContainer::setValues(float offset, float addedSineAmount, float addedSineFrequency, float drive)
{
    bool changed = false;
    // Collects the four comparisons into one flag, so changing both offset and drive still asks
    // for a single repaint.
    const auto take = [&changed](float& field, float value) {
        if (field != value)
        {
            field = value;
            changed = true;
        }
    };
    take(window->offset, offset);
    take(window->addedSineAmount, addedSineAmount);
    take(window->addedSineFrequency, addedSineFrequency);
    take(window->drive, drive);
    if (changed)
        window->repaint();
}

void WaveshaperViewContainer::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    // The window reads its own flag when it paints, and this line asks for no repaint.
    window->isGrey = grey;
}

void WaveshaperViewContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    window->mainColor = colour;
}

void WaveshaperViewContainer::resized()
{
    UIContainer::resized();
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    // A control 200 wide with side margins of 10 gives a window at x 10, 180 wide.
    window->setBounds(static_cast<int>(l), static_cast<int>(t), static_cast<int>(static_cast<float>(getWidth()) - (r + l)),
                      static_cast<int>(static_cast<float>(getHeight()) - (b + t)));
}
