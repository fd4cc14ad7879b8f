#pragma once

// Receives the wheels' moves; the instrument editor turns them into pitch-bend and mod-wheel MIDI.
class WheelViewDelegate
{
public:
    enum WheelType : int
    {
        // Springs back to the centre.
        pitch = 0,
        modulation = 1
    };

    virtual ~WheelViewDelegate() = default;
    virtual void onWheelValueChanged(WheelType type, float value) = 0;
};
