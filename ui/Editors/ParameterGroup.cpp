/*
 * Evaluates a grey-out rule from its stored state values and passes the result to the controls
 * when the dirty flag was set.
 */
#include "Editors/ParameterGroup.h"

#include <algorithm>

#include "UI/Controls/UIContainer.h"

bool ParameterGroup::StateParameter::passes(bool anyOf) const
{
    const int v = value.load(std::memory_order_relaxed);
    // The two rules differ below zero: -1 passes for all-of but not for any-of.
    if (values.empty())
        return anyOf ? v > 0 : v != 0;
    return std::find(values.begin(), values.end(), v) != values.end();
}

bool ParameterGroup::passes() const
{
    for (const auto& state : states)
    {
        const bool pass = state.passes(anyOf);
        if (anyOf && pass)
            return true;
        if (!anyOf && !pass)
            return false;
    }
    // No state decided early. With no states at all, any-of fails and all-of passes.
    return !anyOf;
}

void ParameterGroup::apply(const std::map<int, UIContainer*>& controls)
{
    if (!dirty.exchange(false, std::memory_order_acq_rel))
        return;
    const bool grey = !passes();
    for (const int index : controlled)
    {
        const auto found = controls.find(index);
        if (found != controls.end() && found->second != nullptr)
            found->second->setIsGrey(grey);
    }
}
