#pragma once

#include <atomic>
#include <map>
#include <vector>

class UIContainer;

// An alternate-control rule: of several sets of controls sharing one place, only the set at
// the mode parameter's value is visible. Written by the listener and applied by the tick as
// ParameterGroup is.
class MutableGroup
{
public:
    MutableGroup(int index, std::vector<std::vector<int>> sets) : index(index), sets(std::move(sets)) {}

    // Message thread: when dirty, hides every control of every set, then shows the set the
    // value names (none when it names no set). A control may sit in several sets.
    void apply(const std::map<int, UIContainer*>& controls);

    int index = -1;
    std::vector<std::vector<int>> sets;
    std::atomic<bool> dirty{false};
    std::atomic<int> value{0};
};
