#pragma once

// Told which page the user picked in the page selector (the editor).
class PageSelectorDelegate
{
public:
    virtual ~PageSelectorDelegate() = default;
    virtual void onPageSelected(int index) = 0;
};
