#pragma once

#include <functional>
#include <map>
#include <vector>

#include <juce_core/juce_core.h>

#include "Editors/MutableGroup.h"
#include "Editors/ParameterGroup.h"

class ParameterList;
class UIContainer;

// The editor's grey-out and alternate-control rules: fed by its parameter listener, seeded
// from the current values when the editor is built, applied on its tick. Holds the lists only;
// the rules belong to their sections or to the design.
class GroupRules
{
public:
    // `parameters` names the parameter of each index; both lists are fixed from here on.
    GroupRules(std::vector<ParameterGroup*> parameterGroups, std::vector<MutableGroup*> mutableGroups,
               const ParameterList& parameters);

    // Any thread: stores the value, truncated toward zero, in the first matching state of
    // every rule and in the first matching alternate-control rule, and marks them dirty.
    // Allocates nothing.
    void parameterChanged(const juce::String& id, float value);

    // Message thread: every state and mode from `currentValue(index)` rounded half away from
    // zero, every rule dirty, then applyAll.
    void initParameterGroups(const std::function<float(int)>& currentValue,
                             const std::map<int, UIContainer*>& controls);

    // Message thread: the grey-out rules in order, then the alternate-control rules.
    void applyAll(const std::map<int, UIContainer*>& controls);

    const std::vector<ParameterGroup*>& getParameterGroups() const { return parameterGroups; }
    const std::vector<MutableGroup*>& getMutableGroups() const { return mutableGroups; }

private:
    bool matches(const juce::String& id, int index) const;

    std::vector<ParameterGroup*> parameterGroups;
    std::vector<MutableGroup*> mutableGroups;
    const ParameterList& parameters;
};
