#pragma once

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/PresetButtonLookAndFeel.h"

class CategoriesSelectorDelegate
{
public:
    virtual ~CategoriesSelectorDelegate() = default;
    // Every toggled category, lower case, in the order they were switched on.
    virtual void onSelectedCategoriesChanged(std::vector<juce::String> categories) = 0;
};

// The category tags: toggle buttons that filter the browser's list, or (in one row) pick the
// categories of a preset being saved. Categories are kept in lower case, as the library keeps
// them. Message thread only.
class CategoriesSelector : public juce::Component
{
public:
    struct TagButton
    {
        juce::ToggleButton* button = nullptr;
        // Left edge within the selector, row number and width.
        float x = 0.0f;
        float row = 0.0f;
        float width = 0.0f;
    };

    struct TagButtonRow
    {
        std::vector<TagButton> tagButtons;
    };

    CategoriesSelector();
    ~CategoriesSelector() override;

    // One tag per category, shown in upper case.
    void setCategories(std::vector<juce::String> categories);
    void updateToggleState(juce::String category, juce::ToggleButton* button);
    // Toggles exactly the tags listed (lower case), silently.
    void selectCategories(std::vector<juce::String> categories);
    // Rings the tags listed (lower case) in white; toggle states stay.
    void highlightCategories(std::vector<juce::String> categories);
    // Places the tags for `width` and returns the number of rows (0 without tags).
    int processButtonPositions(float width);

    void resized() override;

    CategoriesSelectorDelegate* delegate = nullptr;
    std::vector<juce::String> selectedCategories;
    bool singleRow = false;
    PresetButtonLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggleButtons;
    juce::Rectangle<int> bounds;
    std::vector<TagButtonRow> rows;
};
