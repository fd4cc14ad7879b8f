#pragma once

#include <string>

#include "UI/Controls/Filter/FilterView.h"
#include "UI/Controls/XY/XYControlContainer.h"

// The filter response control: cutoff on the horizontal axis, resonance on the vertical.
class FilterContainer : public XYControlContainer<FilterView>
{
public:
    FilterContainer(Parameter* cutoff, Parameter* resonance, std::string title)
        : XYControlContainer<FilterView>(cutoff, resonance, std::move(title))
    {
    }

    ~FilterContainer() override { detach(); }

    // Any thread.
    void setType(BiquadFilterType type) { view->setType(type); }
    void setOrder(int order) { view->setOrder(order); }
};
