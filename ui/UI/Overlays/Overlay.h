#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Base of the panels laid over the pages: a translucent rounded panel; a click outside the
// panel hides the overlay.
class Overlay : public juce::Component
{
public:
    Overlay();

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    // The panel becomes the whole area; subclasses with a smaller panel set it themselves.
    void resized() override;

    juce::Rectangle<int> panel;
    float alpha = 0.85f;
};
