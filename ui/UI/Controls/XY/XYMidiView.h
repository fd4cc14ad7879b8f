#pragma once

#include "UI/Controls/XY/XYControlView.h"

// The XY MIDI pad's view: the cursor is always shown, as a dot on crosshair lines without the
// value washes; it holds its position after a release, and its home is the centre.
class XYMidiView : public XYControlView
{
public:
    XYMidiView()
    {
        drawOnlyWhileDragging = false;
        isFilled = false;
        hold = true;
        homeX = 0.5f;
        homeY = 0.5f;
    }
};
