#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The receding floor grid of the granulizer display, built once per size.
class GranulizerViewBackground : public juce::Component
{
public:
    GranulizerViewBackground();

    void paint(juce::Graphics& g) override;
    void resized() override { gridPath.clear(); }

    const juce::Path& getGridPath() const { return gridPath; }

private:
    juce::Path gridPath;
};
