/*
 * Joins the shared slider and toggle layout to a WavetableWindow. The owner's table pointers and
 * the live parameter values are stored in the window, which reads them on its own update. Colour
 * and grey changes are passed on to the parts that keep their own copy.
 */
#include "UI/Controls/Wavetable/WavetableViewContainer.h"

WavetableViewContainer::WavetableViewContainer(Parameter* first, Parameter* second, std::string title)
    : TableDisplayContainer(first, second, std::move(title), 0.11f, 0.09f, true),
      window(std::make_unique<WavetableWindow>())
{
    // Done here because the base is constructed before window exists.
    addChildren(*window);
}

WavetableViewContainer::~WavetableViewContainer()
{
    // The sliders go before the window they sit beside.
    verticalSlider.reset();
    // Without these resets window would go first, since a derived class's members are destroyed
    // before those of its base.
    horizontalSlider.reset();
    window.reset();
}

void WavetableViewContainer::setWavetableData(float* table, int* framesCount, bool* dataChanged, bool* flag)
{
    window->tableData = table;
    window->framesCountSource = framesCount;
    window->dataChanged = dataChanged;
    // Comes last: a differing flag switches the window's mode at once, and that raises the
    // dataChanged flag stored just above.
    takeModeFlag(flag);
}

void WavetableViewContainer::bindWindow(juce::AudioProcessorValueTreeState& state, const juce::String& verticalId,
                                        const juce::String& horizontalId, const std::atomic<float>* position,
                                        const std::atomic<float>* second)
{
    window->bindParameters(state, verticalId, horizontalId);
    window->positionSource = position;
    window->secondSource = second;
}

void WavetableViewContainer::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    look.isGrey = grey;
    verticalSlider->setIsGrey(grey);
    horizontalSlider->setIsGrey(grey);
    toggle->repaint();
}

void WavetableViewContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    look.mainColor = colour;
    window->mainColour = colour;
    // The cached outlines hold no colour, so a repaint is enough and they stay valid.
    window->repaint();
    verticalSlider->setMainColor(colour);
    horizontalSlider->setMainColor(colour);
    toggle->repaint();
}
