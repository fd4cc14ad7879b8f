/*
 * Ties an on/off button to the mask's bits in a shared integer value. parameterChanged() reduces
 * the value to lit or dark for the inherited tick to show, and the inherited click handler calls
 * updateState() to write it.
 */
#include "UI/Controls/OnOff/BitFlagsContainer.h"

#include <cmath>

BitFlagsContainer::BitFlagsContainer(Parameter* parameterToEdit, std::string text, std::vector<std::string> texts,
                                     int bits)
    : OnOffContainer(parameterToEdit, std::move(text), std::move(texts)), mask(bits)
{
}

void BitFlagsContainer::parameterChanged(const juce::String&, float value)
{
    // NaN and infinity have no nearest integer and count as 0.
    const long nearest = std::isfinite(value) ? std::lround(value) : 0;
    pendingState.store((nearest & static_cast<long>(mask)) != 0, std::memory_order_relaxed);
    isDirty.store(true, std::memory_order_release);
}

void BitFlagsContainer::updateState()
{
    if (!edit.isBound())
        return;
    // The state last heard decides, as for a single switch.
    const bool wasOn = pendingState.load();
    pendingState.store(!wasOn);
    const long v = static_cast<long>(edit.getPlainValue());
    const long bits = static_cast<long>(mask);
    // With mask 2, switching on turns 5 into 7 and switching off turns 7 into 5.
    edit.setPlainValue(static_cast<float>(wasOn ? (v & ~bits) : (v | bits)));
}
