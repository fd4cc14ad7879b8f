/*
 * Builds a button for each bit of one integer parameter, plus an optional button for all of them.
 * Bit buttons edit the parameter through their own bindings, while the extra button uses allEdit,
 * bound in attach(); until that succeeds its clicks do nothing.
 */
#include "UI/Controls/OnOff/BitFlagsGroupContainer.h"

#include <cmath>

#include "Parameters/Parameter.h"
#include "UI/Controls/Button/SimpleButtonContainer.h"
#include "UI/Controls/OnOff/BitFlagsContainer.h"

namespace
{
// Masks stay positive ints.
constexpr int mostBits = 30;
} // namespace

// Maximum 7 gives 3 bits, and so does 10, since log2(11) is about 3.46. The negated test also
// turns NaN into 0 bits.
int BitFlagsGroupContainer::bitCount(float maximum)
{
    const double values = static_cast<double>(maximum) + 1.0;
    if (!(values >= 1.0))
        return 0;
    return static_cast<int>(std::min(std::floor(std::log2(values)), static_cast<double>(mostBits)));
}

BitFlagsGroupContainer::BitFlagsGroupContainer(Parameter* parameter, std::string title, std::vector<std::string> names)
    : OnOffGroupContainerBase({parameter}, std::move(title), names)
{
    const int bits = parameter != nullptr ? bitCount(parameter->maximum) : 0;
    for (int i = 0; i < bits; ++i)
    {
        std::vector<std::string> texts;
        // A bit without a name passes an empty list, which leaves the button's texts unchanged.
        if (static_cast<std::size_t>(i) < names.size())
            texts.push_back(names[static_cast<std::size_t>(i)]);
        addButton(std::make_unique<BitFlagsContainer>(parameter, "", texts, 1 << i));
    }
    alwaysUpdate = true;
}

void BitFlagsGroupContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    OnOffGroupContainerBase::attach(state);
    if (parameter != nullptr && allEdit.bind(state, juce::String(parameter->name)))
        hostParameter = allEdit.getHostParameter();
}

void BitFlagsGroupContainer::setUseSelectAllButton()
{
    if (selectAllButton != nullptr)
        return;
    // It has no parameter of its own; its click comes back through the delegate.
    auto all = std::make_unique<SimpleButtonContainer>(nullptr, "ALL");
    all->setUseMargins(false, false, false, false);
    all->setMainColor(mainColor);
    all->setDelegate(this);
    addAndMakeVisible(*all);
    selectAllButton = std::move(all);
    resized();
}

void BitFlagsGroupContainer::onButtonClicked(UIContainer*)
{
    if (hostParameter == nullptr)
        return;
    const float maximum = hostParameter->getNormalisableRange().end;
    // With a maximum of 7, a value of 5 goes to 7, and the next click goes to 0.
    allEdit.setPlainValue(allEdit.getPlainValue() == maximum ? 0.0f : maximum);
}
