#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A framework button that only the left button presses. A right click goes to the control that
// holds it (its value entry) and must not toggle, select or step anything on the way.
template <typename ButtonType>
class LeftClickButton : public ButtonType
{
public:
    using ButtonType::ButtonType;

    void mouseDown(const juce::MouseEvent& event) override
    {
        ignoringPress = event.mods.isRightButtonDown();
        if (!ignoringPress)
            ButtonType::mouseDown(event);
    }

    void mouseDrag(const juce::MouseEvent& event) override
    {
        if (!ignoringPress)
            ButtonType::mouseDrag(event);
    }

    void mouseUp(const juce::MouseEvent& event) override
    {
        if (!ignoringPress)
            ButtonType::mouseUp(event);
        ignoringPress = false;
    }

private:
    bool ignoringPress = false;
};
