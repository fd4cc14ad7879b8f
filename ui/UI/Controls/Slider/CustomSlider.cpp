/*
 * Filters mouse events so that the base slider sees none that belong to a right press.
 */
#include "UI/Controls/Slider/CustomSlider.h"

void CustomSlider::mouseDown(const juce::MouseEvent& event)
{
    rightPress = event.mods.isRightButtonDown();
    if (rightPress)
        return;
    juce::Slider::mouseDown(event);
}

void CustomSlider::mouseDrag(const juce::MouseEvent& event)
{
    if (rightPress || event.mods.isRightButtonDown())
        return;
    juce::Slider::mouseDrag(event);
}

void CustomSlider::mouseUp(const juce::MouseEvent& event)
{
    // The remembered press decides, not the event's buttons, so a release is withheld exactly when
    // its press was.
    if (rightPress)
    {
        rightPress = false;
        return;
    }
    juce::Slider::mouseUp(event);
}

void CustomSlider::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    juce::Slider::mouseDoubleClick(event);
}
