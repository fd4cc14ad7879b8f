#pragma once

#include <string>
#include <vector>

#include "UI/Controls/ADSR/ADSRShape.h"
#include "UI/Controls/Slider/SliderContainer.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// The envelope control: one slider column per parameter (attack, decay, sustain, release, then
// any further ones such as the velocity amount, in narrower titled columns), with the envelope
// outline over the four stage columns. Moving a stage redraws the outline at once; a right click
// reports the parameter of the column under the mouse.
class ADSRContainer : public UIContainer
{
public:
    ADSRContainer(Parameter* first, std::vector<Parameter*> others, std::string title);
    ~ADSRContainer() override;

    void resized() override;
    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void update() override;

    // The outline follows the first four sliders.
    void valueDidChange();
    // Slider i's position along its own range, 0..1.
    float getValueForParameter(int i) const;
    std::vector<ControlParameter> getRightClickParameters(const juce::MouseEvent& event) override;

    std::vector<Parameter*> parameters;
    std::vector<SliderContainer*> sliders;
    ADSRShape* outline = nullptr;
};
