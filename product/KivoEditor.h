#pragma once

#include "Editors/InstrumentEditor.h"

class FilterContainer;
class KivoProcessor;

// The product's editor: the instrument editor whose filter display follows the filter type
// and the double-filter switch.
class KivoEditor : public InstrumentEditor
{
public:
    KivoEditor(KivoProcessor& processor, PluginDesign* design, ContainerBuilder* builder);
    ~KivoEditor() override;

    // Any thread: besides the rules, stores the filter type or order in the display.
    void parameterChanged(const juce::String& id, float value) override;

    // The response type the display shows for a filter-type value, and the order for a
    // double-filter value.
    static int filterTypeFor(float filterType);
    static int filterOrderFor(float doubleFilter);
    // Sets the display from the current values.
    void showCurrentFilter();

protected:
    void seedFromCurrentValues() override;

private:
    // Found once, so the listener never searches the control map.
    FilterContainer* filterDisplay = nullptr;
};
