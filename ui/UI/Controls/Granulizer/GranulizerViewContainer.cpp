/*
 * Stacks the floor grid and the grain view in the area left by the margins and the title.
 */
#include "UI/Controls/Granulizer/GranulizerViewContainer.h"

#include "Parameters/Parameter.h"

GranulizerViewContainer::GranulizerViewContainer(ParameterUI* parameterToShow, std::string text)
    : UIContainer(parameterToShow, std::move(text)), background(std::make_unique<GranulizerViewBackground>()),
      grainsView(std::make_unique<GrainsComponent>())
{
    addAndMakeVisible(*background);
    // Added after the background, so the grains are drawn on top of it.
    addAndMakeVisible(*grainsView);
}

GranulizerViewContainer::~GranulizerViewContainer()
{
    grainsView.reset();
    background.reset();
}

void GranulizerViewContainer::resized()
{
    UIContainer::resized();
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // At 200 x 150 with margins of 10 and a title of 20 the area is 180 x 110 at (10, 30). Both
    // views must get the same one, or the grains would no longer match the perspective of the
    // grid.
    const juce::Rectangle<int> area(static_cast<int>(l), static_cast<int>(t + titleHeight),
                                    static_cast<int>(w - (l + r)), static_cast<int>(h - titleHeight - (t + b)));
    background->setBounds(area);
    grainsView->setBounds(area);
}
