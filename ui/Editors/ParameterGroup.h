#pragma once

#include <atomic>
#include <map>
#include <vector>

class UIContainer;

// A grey-out rule: the controls of `controlled` are grey while the states do not enable them.
// The listener (any thread) stores a state value and then `dirty`; the editor's tick clears
// `dirty` before it reads the values, so a change during a tick is applied on the next one.
class ParameterGroup
{
public:
    struct StateParameter
    {
        StateParameter(int index, std::vector<int> values) : index(index), values(std::move(values)) {}
        StateParameter(const StateParameter& other)
            : index(other.index), values(other.values), value(other.value.load())
        {
        }

        // Empty values: any value other than 0 enables (above 0 for an any-of rule).
        bool passes(bool anyOf) const;

        int index = -1;
        std::vector<int> values;
        std::atomic<int> value{0};
    };

    ParameterGroup(std::vector<StateParameter> states, std::vector<int> controlled, bool anyOf)
        : states(std::move(states)), controlled(std::move(controlled)), anyOf(anyOf)
    {
    }

    // Any of: one passing state is enough (no state fails); all of: every state must pass
    // (no state passes).
    bool passes() const;

    // Message thread: when dirty, greys or clears every controlled control that exists.
    void apply(const std::map<int, UIContainer*>& controls);

    std::vector<StateParameter> states;
    std::vector<int> controlled;
    bool anyOf = false;
    std::atomic<bool> dirty{false};
};
