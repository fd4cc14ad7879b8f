/*
 * Carries parameter values from the listener's thread to the rules that change controls on the
 * message thread. parameterChanged finds the rules that watch an id and stores the value in their
 * atomics; applyAll later lets each rule act on the controls. initParameterGroups fills every rule
 * from current values and applies them at once. The lists do not change after construction, so
 * both threads walk them without a lock, and the parameter list must outlive this object because a
 * reference to it is kept.
 */
#include "Editors/GroupRules.h"

#include <cmath>

#include "Parameters/ParameterList.h"

GroupRules::GroupRules(std::vector<ParameterGroup*> parameterGroups, std::vector<MutableGroup*> mutableGroups,
                       const ParameterList& parameters)
    : parameterGroups(std::move(parameterGroups)), mutableGroups(std::move(mutableGroups)), parameters(parameters)
{
}

bool GroupRules::matches(const juce::String& id, int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= parameters.items.size())
        return false;
    const auto* parameter = parameters.items[static_cast<std::size_t>(index)];
    // Compared as UTF-8 in place: no string is made on the listener's thread.
    return parameter != nullptr && id == parameter->name.c_str();
}

void GroupRules::parameterChanged(const juce::String& id, float value)
{
    const int truncated = static_cast<int>(value);
    for (auto* group : parameterGroups)
    {
        for (auto& state : group->states)
        {
            if (!matches(id, state.index))
                continue;
            // The value goes in before the flag, and the flag is stored with release order, so a
            // thread that reads the flag with acquire order also sees the value.
            state.value.store(truncated, std::memory_order_relaxed);
            group->dirty.store(true, std::memory_order_release);
            break;
        }
    }
    for (auto* group : mutableGroups)
    {
        if (!matches(id, group->index))
            continue;
        group->value.store(truncated, std::memory_order_relaxed);
        group->dirty.store(true, std::memory_order_release);
        // Ends the whole search, while the break above leaves only one group's states and lets the
        // remaining groups be checked.
        break;
    }
}

void GroupRules::initParameterGroups(const std::function<float(int)>& currentValue,
                                     const std::map<int, UIContainer*>& controls)
{
    auto rounded = [&currentValue](int index) { return static_cast<int>(std::lround(currentValue(index))); };
    for (auto* group : parameterGroups)
    {
        for (auto& state : group->states)
            state.value.store(rounded(state.index), std::memory_order_relaxed);
        group->dirty.store(true, std::memory_order_release);
    }
    for (auto* group : mutableGroups)
    {
        group->value.store(rounded(group->index), std::memory_order_relaxed);
        group->dirty.store(true, std::memory_order_release);
    }
    applyAll(controls);
}

void GroupRules::applyAll(const std::map<int, UIContainer*>& controls)
{
    for (auto* group : parameterGroups)
        group->apply(controls);
    for (auto* group : mutableGroups)
        group->apply(controls);
}
