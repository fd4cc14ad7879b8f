/*
 * Hosts a compressor display window and connects it to its data. attach() hands the window the
 * state, pointers to the feedback values and bindings for threshold and ratio; update() then
 * passes each refresh on to it. The window keeps the state's address, so the state must outlive
 * its use.
 */
#include "UI/Controls/Compressor/CompressorViewContainer.h"

#include "Parameters/Parameter.h"

CompressorViewContainer::CompressorViewContainer(ParameterUI* display, Parameter* threshold, Parameter* ratio,
                                                 std::string t)
    : UIContainer(display, std::move(t)), window(new CompressorWindow()), thresholdParameter(threshold),
      ratioParameter(ratio)
{
    addAndMakeVisible(window);
    alwaysUpdate = true;
}

CompressorViewContainer::~CompressorViewContainer()
{
    // The window is owned through a raw pointer; being a child component does not free it.
    delete window;
}

void CompressorViewContainer::resized()
{
    UIContainer::resized();
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    // Height 150 with a title of 20 and margins of 5 gives y = 25 and height 120.
    window->setBounds(static_cast<int>(l), static_cast<int>(t + titleHeight),
                      static_cast<int>(static_cast<float>(getWidth()) - (l + r)),
                      static_cast<int>(static_cast<float>(getHeight()) - titleHeight - (t + b)));
}

void CompressorViewContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    window->treeState = &state;
    // Cleared first, so attaching again keeps no pointers from an earlier state.
    window->sources = {};
    // The window reads five slots; a parameter with fewer leaves it unfed.
    if (parameter != nullptr && parameter->feedbackCount >= CompressorWindow::sourceCount)
        for (int slot = 0; slot < CompressorWindow::sourceCount; ++slot)
        {
            const auto cells = FeedbackCells::find(state, *parameter, slot);
            if (!cells.exists())
            {
                // All or nothing: if slot 3 has no cells, the pointers already set for slots 0 to
                // 2 are dropped as well.
                window->sources = {};
                break;
            }
            window->sources[static_cast<std::size_t>(slot)] = cells.valuePointer();
        }
    if (thresholdParameter != nullptr)
        window->thresholdParameter.bind(state, juce::String(thresholdParameter->name));
    if (ratioParameter != nullptr)
        window->ratioParameter.bind(state, juce::String(ratioParameter->name));
}

void CompressorViewContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    window->mainColor = colour;
}

void CompressorViewContainer::update()
{
    UIContainer::update();
    window->update();
}
