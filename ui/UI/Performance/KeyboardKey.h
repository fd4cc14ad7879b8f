#pragma once

#include <atomic>

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/Varnik.h"
#include "UI/Performance/KeyboardKeyDelegate.h"

// One key of the on-screen keyboard. A mouse press lights it at once and reports the note; a
// mirrored note (noteOn / noteOff, any thread) only sets single-word flags that the next tick's
// update() draws.
class KeyboardKey : public juce::Component
{
public:
    explicit KeyboardKey(int note);

    void noteOn(bool secondary);
    void noteOff(bool secondary);
    void setIsSpecialKey(bool special, juce::Colour colour);
    // Editor tick: repaints when a mirrored change waits.
    void update();
    // The mouse press still held, released as if the mouse went up (the editor is closing).
    bool releaseMousePress();

    bool isLit() const { return isPressed.load(std::memory_order_relaxed); }
    bool isSecondaryLit() const { return isSecondaryPressed.load(std::memory_order_relaxed); }
    bool isSpecialKey() const { return isSpecial; }
    juce::Colour getSpecialColour() const { return specialColour; }
    bool isHeldByMouse() const { return heldByMouse; }
    // A mirrored change that the next update() will draw.
    bool isWaitingForTick() const { return isDirty.load(std::memory_order_acquire); }
    // The colour the key is drawn in now.
    juce::Colour currentColour() const;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}

    KeyboardKeyDelegate* delegate = nullptr;
    const int note;
    const bool isAccidental;

private:
    bool isHovered = false;
    std::atomic<bool> isPressed{false};
    std::atomic<bool> isSecondaryPressed{false};
    bool isSpecial = false;
    juce::Colour specialColour = Varnik::red;
    std::atomic<bool> isDirty{false};
    // A press whose note-off the delegate has not had yet.
    bool heldByMouse = false;
};
