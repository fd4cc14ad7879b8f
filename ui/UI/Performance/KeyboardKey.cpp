/*
 * Holds the state of one key and merges hover, special, pressed and secondary into the single
 * colour it is drawn in. Mouse handlers set the pressed flag, repaint and call the delegate
 * directly, while noteOn() and noteOff() set a flag, mark the key dirty and leave the repaint to
 * update(). Mouse and primary mirrored notes share isPressed, so the last writer decides whether
 * the key is lit.
 */
#include "UI/Performance/KeyboardKey.h"

#include "UI/Performance/MusicUtils.h"

KeyboardKey::KeyboardKey(int n) : note(n), isAccidental(MusicUtils::isNoteAccidental(n)) {}

void KeyboardKey::noteOn(bool secondary)
{
    (secondary ? isSecondaryPressed : isPressed).store(true, std::memory_order_relaxed);
    // Stored after the pressed flag with release order, so update(), which acquires isDirty, sees
    // the new state.
    isDirty.store(true, std::memory_order_release);
}

void KeyboardKey::noteOff(bool secondary)
{
    (secondary ? isSecondaryPressed : isPressed).store(false, std::memory_order_relaxed);
    isDirty.store(true, std::memory_order_release);
}

// Writes plain fields that painting reads, so unlike noteOn() it belongs on the message thread.
void KeyboardKey::setIsSpecialKey(bool special, juce::Colour colour)
{
    specialColour = colour;
    if (special != isSpecial)
    {
        isSpecial = special;
        isDirty.store(true, std::memory_order_release);
    }
}

void KeyboardKey::update()
{
    // Tests and clears in one step: a note arriving after it raises the flag again and is drawn on
    // the next tick.
    if (isDirty.exchange(false, std::memory_order_acq_rel))
        repaint();
}

bool KeyboardKey::releaseMousePress()
{
    if (!heldByMouse)
        return false;
    heldByMouse = false;
    isPressed.store(false, std::memory_order_relaxed);
    repaint();
    if (delegate != nullptr)
        delegate->noteOffUI(note);
    return true;
}

void KeyboardKey::mouseEnter(const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void KeyboardKey::mouseExit(const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

void KeyboardKey::mouseDown(const juce::MouseEvent&)
{
    isPressed.store(true, std::memory_order_relaxed);
    heldByMouse = true;
    repaint();
    if (delegate != nullptr)
        delegate->noteOnUI(note);
}

void KeyboardKey::mouseUp(const juce::MouseEvent&)
{
    isPressed.store(false, std::memory_order_relaxed);
    repaint();
    // A press already released for a closing editor reports no second note-off.
    if (!heldByMouse)
        return;
    heldByMouse = false;
    if (delegate != nullptr)
        delegate->noteOffUI(note);
}

juce::Colour KeyboardKey::currentColour() const
{
    juce::Colour colour = isAccidental ? juce::Colours::black : Varnik::white;
    if (isSpecial)
        colour = isHovered ? specialColour.brighter(0.2f) : specialColour;
    else if (isHovered)
        colour = isAccidental ? colour.brighter(0.4f) : colour.darker(0.4f);

    // Pressed states override hover, and secondary wins over primary: a key with both lit is
    // orange.
    if (isSecondaryLit())
        colour = Varnik::orange;
    else if (isLit())
        colour = isSpecial ? specialColour.darker(0.35f) : Varnik::blue;
    return colour;
}

void KeyboardKey::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // A key 20 wide gets an inset of 1 at the sides and the bottom, and corners of radius 2.
    const float inset = 0.05f * w;
    g.setColour(currentColour());
    g.fillRoundedRectangle(inset, 0.0f, w - 2.0f * inset, h - inset, 2.0f * inset);
}
