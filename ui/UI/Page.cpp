/*
 * Lays out a page's sections in rows from relative weights. The constructor sums the widths and
 * takes the smallest height of each row once; resized() then walks the same list and scales the
 * weights to pixels. Sections of one row have to be adjacent in the list, because a change of row
 * number is what starts a new row.
 */
#include "UI/Page.h"

#include <algorithm>
#include <map>

#include "UI/Section.h"

Page::Page(std::vector<UISection> sections_, std::string name_) : sections(std::move(sections_)), name(std::move(name_))
{
    std::map<int, float> rowWidths, rowHeights;
    for (const auto& record : sections)
    {
        if (record.section != nullptr)
            addAndMakeVisible(record.section);
        rowWidths[record.row] += record.width;
        const auto height = rowHeights.find(record.row);
        // Row 0 with heights 2 and 1 and row 1 with height 1 total 2: the tall section spans the
        // page, and row 1 fits under the short one.
        if (height == rowHeights.end())
            rowHeights[record.row] = record.height;
        else
            height->second = std::min(height->second, record.height);
    }
    for (const auto& [row, width] : rowWidths)
        maxRowWidth = std::max(maxRowWidth, width);
    for (const auto& [row, height] : rowHeights)
        totalHeight += height;
}

void Page::resized()
{
    // Without any weight the divisions below would be by zero.
    if (maxRowWidth <= 0.0f || totalHeight <= 0.0f)
        return;
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    float x = 0.0f, y = 0.0f;
    int currentRow = 0;
    std::vector<float> lefts, bottoms;
    for (const auto& record : sections)
    {
        if (record.row != currentRow)
        {
            // A row starts under the bottom-left corner of its anchor in the previous row; an
            // anchor the previous row does not have falls back to its last section.
            if (!lefts.empty())
            {
                const auto anchor = static_cast<std::size_t>(
                    std::clamp(record.anchor, 0, static_cast<int>(lefts.size()) - 1));
                x = lefts[anchor];
                y = bottoms[anchor];
            }
            lefts.clear();
            bottoms.clear();
            currentRow = record.row;
        }
        const float w = record.width * W / maxRowWidth;
        const float h = record.height * H / totalHeight;
        // A null section still takes up its width and can be an anchor, so it acts as a gap.
        if (record.section != nullptr)
            record.section->setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                                      static_cast<int>(h));
        lefts.push_back(x);
        bottoms.push_back(y + h);
        x += w;
    }
}
