#pragma once

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Editors/UISection.h"

// One screen of the editor below the header: places its sections in rows by their width and
// height weights. The sections belong to the design.
class Page : public juce::Component
{
public:
    Page(std::vector<UISection> sections, std::string name);

    void resized() override;

    const std::string& getName() const { return name; }

    std::vector<UISection> sections;
    std::string name;
    // Largest sum of width weights of a row.
    float maxRowWidth = 0.0f;
    // Sum over the rows of each row's smallest height weight.
    float totalHeight = 0.0f;
};
