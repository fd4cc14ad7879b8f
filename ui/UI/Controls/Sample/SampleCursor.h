#pragma once

#include "UI/Controls/UIView.h"

class SampleCursorDelegate
{
public:
    virtual ~SampleCursorDelegate() = default;
    // A drag of the marker begins and ends; every move in between reports the new value.
    virtual void onDragStarted(int cursorId) = 0;
    virtual void onValueChanged(int cursorId, float value) = 0;
    virtual void onDragEnded(int cursorId) = 0;
};

// A draggable marker of the sample editor: a bracket whose solid edge is the marker line, open
// to the right (side 0) or to the left (side 1), fading away from the line. Its parent is as
// wide as the whole zoomed sample; a drag sets the position as a fraction of that width.
class SampleCursor : public UIView
{
public:
    SampleCursor(SampleCursorDelegate* delegate, int cursorId);

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    int side = 0;
    // Fraction of the whole sample, 0 to 1.
    float value = 0.0f;
    const int cursorId;
    bool dragging = false;

private:
    SampleCursorDelegate* delegate;
};
