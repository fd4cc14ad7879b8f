/*
 * Switches the visible set of alternate controls, but only after the dirty flag was raised.
 */
#include "Editors/MutableGroup.h"

#include "UI/Controls/UIContainer.h"

void MutableGroup::apply(const std::map<int, UIContainer*>& controls)
{
    if (!dirty.exchange(false, std::memory_order_acq_rel))
        return;
    const int shown = value.load(std::memory_order_relaxed);
    auto setVisible = [&controls](int index, bool visible) {
        const auto found = controls.find(index);
        if (found != controls.end() && found->second != nullptr)
            found->second->setVisible(visible);
    };
    // Hiding comes first because sets may overlap: with sets {1, 2} and {2, 3} and value 1,
    // control 2 is hidden and then shown again.
    for (const auto& set : sets)
        for (const int index : set)
            setVisible(index, false);
    if (shown >= 0 && static_cast<std::size_t>(shown) < sets.size())
        for (const int index : sets[static_cast<std::size_t>(shown)])
            setVisible(index, true);
}
