#pragma once

// Receives the on-screen keyboard's mouse presses; the instrument editor turns them into notes.
class KeyboardKeyDelegate
{
public:
    virtual ~KeyboardKeyDelegate() = default;
    virtual void noteOnUI(int note) = 0;
    virtual void noteOffUI(int note) = 0;
};
