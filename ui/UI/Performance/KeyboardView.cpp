/*
 * Creates, owns and places the keys and routes note numbers to them. The vector is indexed by note
 * number, so each lookup by note checks the range first. It has to stay unchanged after
 * construction, because noteOnMIDI() and noteOffMIDI() read it from other threads without a lock.
 */
#include "UI/Performance/KeyboardView.h"

KeyboardView::KeyboardView(KeyboardKeyDelegate* delegate)
{
    for (int i = 0; static_cast<float>(i) < keyCount; ++i)
    {
        auto* key = new KeyboardKey(i);
        key->delegate = delegate;
        keys.push_back(key);
        // For 128 keys this reaches 75: ten octaves of 7 white keys, plus C, D, E, F and G of the
        // last, partial one.
        if (!key->isAccidental)
            whiteKeyCount += 1.0f;
    }
    // Black keys added last lie above the white ones.
    for (auto* key : keys)
        if (!key->isAccidental)
            addAndMakeVisible(key);
    for (auto* key : keys)
        if (key->isAccidental)
            addAndMakeVisible(key);
}

KeyboardView::~KeyboardView()
{
    for (auto* key : keys)
        delete key;
}

void KeyboardView::resized()
{
    const double w = getWidth();
    const double h = getHeight();
    const double n = whiteKeyCount;
    const int keyWidth = static_cast<int>(w / n);
    // Counts the white keys placed so far; positions are in units of one white key.
    double p = 0.0;
    for (auto* key : keys)
    {
        if (key->isAccidental)
        {
            // Half a unit back centres the black key on the border between its white neighbours.
            // At width 1500 a unit is 20: C lies at 0, C# at 10 and D at 20.
            key->setBounds(static_cast<int>((p - 0.5f) / n * w), 0, keyWidth, static_cast<int>(0.65 * h));
        }
        else
        {
            key->setBounds(static_cast<int>(p / n * w), 0, keyWidth, static_cast<int>(h));
            p += 1.0;
        }
    }
}

void KeyboardView::update()
{
    for (auto* key : keys)
        key->update();
}

void KeyboardView::setSpecialKeys(std::vector<int>& notes)
{
    // Cleared first, so keys marked by an earlier call and absent from this one lose their mark.
    for (auto* key : keys)
        key->setIsSpecialKey(false, Varnik::red);
    for (int note : notes)
        if (note >= 0 && note < static_cast<int>(keys.size()))
            keys[static_cast<std::size_t>(note)]->setIsSpecialKey(true, Varnik::red);
}

void KeyboardView::setSpecialKeys(std::vector<std::pair<std::vector<int>, juce::Colour>>& groups)
{
    for (auto* key : keys)
        key->setIsSpecialKey(false, Varnik::red);
    // A note listed in two groups ends up with the later group's colour.
    for (auto& [notes, colour] : groups)
        for (int note : notes)
            if (note >= 0 && note < static_cast<int>(keys.size()))
                keys[static_cast<std::size_t>(note)]->setIsSpecialKey(true, colour);
}

void KeyboardView::noteOnMIDI(int note, bool secondary)
{
    if (note >= 0 && note < static_cast<int>(keys.size()))
        keys[static_cast<std::size_t>(note)]->noteOn(secondary);
}

void KeyboardView::noteOffMIDI(int note, bool secondary)
{
    if (note >= 0 && note < static_cast<int>(keys.size()))
        keys[static_cast<std::size_t>(note)]->noteOff(secondary);
}
