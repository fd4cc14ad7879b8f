#pragma once

#include <string>

#include "UI/Controls/Meters/PeakMeterView.h"
#include "UI/Controls/UIContainer.h"

class ParameterUI;

// The level meter of a display-only parameter: reads what the engine publishes into the
// parameter's feedback slots on every tick. Takes no input beyond the right click of its base.
class PeakMeterContainer : public UIContainer
{
public:
    PeakMeterContainer(ParameterUI* parameter, std::string title);
    ~PeakMeterContainer() override;

    void resized() override;
    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void update() override;

    void setIsWaiting(bool waiting) { view->setIsWaiting(waiting); }
    void setIsStereo(bool b) { view->isStereo = b; }
    void setForceAdapt(bool b) { view->forceAdapt = b; }
    void setIsSymmetric(bool b) { view->isSymmetric = b; }
    void setIsDecibel(bool b) { view->isDecibel = b; }
    void setIsUp(bool b) { view->isUp = b; }
    void setIsHorizontal(bool b) { view->isHorizontal = b; }

    PeakMeterView* view = nullptr;
};
