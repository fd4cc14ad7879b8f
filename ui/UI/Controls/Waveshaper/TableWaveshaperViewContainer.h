#pragma once

#include <memory>
#include <string>

#include "UI/Controls/OnOff/OnOffContainer.h"
#include "UI/Controls/Wavetable/TableDisplayContainer.h"
#include "UI/Controls/Waveshaper/TableWaveshaperWindow.h"

// The table waveshaper's display: as the wavetable display, over a table of transfer curves,
// starting flat, with an Asym/Sym switch for a third parameter over the window's top left
// corner. A host product hands it its tables through setTableData.
class TableWaveshaperViewContainer : public TableDisplayContainer
{
public:
    TableWaveshaperViewContainer(Parameter* first, Parameter* second, Parameter* symmetry, std::string title);
    ~TableWaveshaperViewContainer() override;

    // The owner's tables (curves of 400 floats), their count, the tables-changed flag, the flag
    // that remembers the 2D/3D choice and the redraw flag; all must outlive the control.
    void setTableData(float* tables, int* tableCount, bool* tablesChanged, bool* modeFlag, bool* redrawRequest);

    void attach(juce::AudioProcessorValueTreeState& state) override;
    void update() override;
    void resized() override;
    void setMainColor(juce::Colour colour) override;

    std::unique_ptr<TableWaveshaperWindow> window;
    std::unique_ptr<OnOffContainer> symmetrySwitch;

protected:
    void setWindowMode(bool stacked) override { window->setVisualisationMode(stacked); }
    void bindWindow(juce::AudioProcessorValueTreeState& state, const juce::String& verticalId,
                    const juce::String& horizontalId, const std::atomic<float>* position,
                    const std::atomic<float>* second) override;
    void updateWindow() override { window->update(); }
};
