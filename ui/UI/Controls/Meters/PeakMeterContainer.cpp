/*
 * Places a level meter below the title and connects it to its parameter's feedback. attach() gives
 * the view pointers to the published cells; from then on each update() has the view poll them.
 */
#include "UI/Controls/Meters/PeakMeterContainer.h"

#include "Parameters/Parameter.h"
#include "UI/Controls/ParameterBinding.h"

PeakMeterContainer::PeakMeterContainer(ParameterUI* p, std::string t)
    : UIContainer(p, std::move(t)), view(new PeakMeterView())
{
    alwaysUpdate = true;
    addAndMakeVisible(view);
}

PeakMeterContainer::~PeakMeterContainer()
{
    // The view is a raw owning pointer; as a JUCE component it leaves its parent when deleted.
    delete view;
}

void PeakMeterContainer::resized()
{
    UIContainer::resized();
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    // With height 100, title 20 and margins of 5, the view starts at 25 and is 70 high.
    view->setBounds(static_cast<int>(l), static_cast<int>(t + titleHeight),
                    static_cast<int>(static_cast<float>(getWidth()) - (l + r)),
                    static_cast<int>(static_cast<float>(getHeight()) - titleHeight - (t + b)));
}

void PeakMeterContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    if (parameter == nullptr)
        return;
    // A second bar reads the second slot only when the parameter has one.
    for (int slot = 0; slot < 2; ++slot)
        view->values[static_cast<std::size_t>(slot)] = FeedbackCells::find(state, *parameter, slot).valuePointer();
}

void PeakMeterContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    view->mainColor = colour;
}

void PeakMeterContainer::update()
{
    view->update();
}
