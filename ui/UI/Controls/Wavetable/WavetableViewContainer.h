#pragma once

#include <memory>
#include <string>

#include "UI/Controls/Wavetable/TableDisplayContainer.h"
#include "UI/Controls/Wavetable/WavetableWindow.h"

// The wavetable oscillator's display: the table position on the vertical slider and in the
// window's height, the second parameter on the horizontal slider and in its width. Starts in 3D.
// A host product hands it its table through setWavetableData.
class WavetableViewContainer : public TableDisplayContainer
{
public:
    WavetableViewContainer(Parameter* first, Parameter* second, std::string title);
    ~WavetableViewContainer() override;

    // The owner's table (frames of 400 floats), frame count, data-changed flag and the flag that
    // remembers the 2D/3D choice; all must outlive the control.
    void setWavetableData(float* table, int* framesCount, bool* dataChanged, bool* modeFlag);

    void setIsGrey(bool grey) override;
    void setMainColor(juce::Colour colour) override;

    std::unique_ptr<WavetableWindow> window;

protected:
    void setWindowMode(bool stacked) override { window->setVisualisationMode(stacked); }
    void bindWindow(juce::AudioProcessorValueTreeState& state, const juce::String& verticalId,
                    const juce::String& horizontalId, const std::atomic<float>* position,
                    const std::atomic<float>* second) override;
    void updateWindow() override { window->update(); }
};
