#pragma once

#include <vector>

class Section;

// Layout records of a design, all in weights: a slot of a section column, a column, and a
// section's place on a page. Pages and sections turn them into pixels.

// One slot of a column. The alternates take exactly the slot's rectangle; an alternate-control
// group decides which of them is visible.
struct UIParameter
{
    int parameterIndex = -1;
    float height = 1.0f;      // row units
    float spaceBefore = 0.0f; // empty row units above the slot
    float widthFactor = 1.0f; // above 1 reaches over the columns to the right
    std::vector<int> alternates;
};

struct UIColumn
{
    std::vector<UIParameter> parameters; // top to bottom
    float width = 1.0f;                  // weight within the section
};

// A section on a page. Records of one row are consecutive and the first is in row 0; `anchor`
// (read on the first record of a later row) picks the section of the previous row, counted
// from 0, under whose bottom-left corner the row starts.
struct UISection
{
    Section* section = nullptr; // owned by the design
    float width = 1.0f;
    int row = 0;
    float height = 1.0f;
    int anchor = 0;
};
