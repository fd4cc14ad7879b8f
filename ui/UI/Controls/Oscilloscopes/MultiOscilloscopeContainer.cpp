#include "UI/Controls/Oscilloscopes/MultiOscilloscopeContainer.h"

#include "Parameters/Parameter.h"

MultiOscilloscopeContainer::MultiOscilloscopeContainer(ParameterUI* parameterToShow, std::string title)
    : UIContainer(parameterToShow, std::move(title)), curves(std::make_unique<MultiCurvesComponent>())
{
    addAndMakeVisible(*curves);
    alwaysUpdate = true;
}

void MultiOscilloscopeContainer::setDelayTime(float time)
{
    if (time == curves->delayTime)
        return;
    curves->delayTime = time;
    needsRepaint = true;
}

void MultiOscilloscopeContainer::update()
{
    if (!needsRepaint)
        return;
    repaint();
    needsRepaint = false;
}

void MultiOscilloscopeContainer::resized()
{
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    curves->setBounds(static_cast<int>(l), static_cast<int>(t), static_cast<int>(static_cast<float>(getWidth()) - (l + r)),
                      static_cast<int>(static_cast<float>(getHeight()) - (t + b)));
}
