#pragma once

// Receives the moves of the sample editor's markers. A drag begins, reports each new position
// (a fraction of the whole sample) and ends; the marker ids are 0 start, 1 end, 2 loop start.
class SampleControlViewDelegate
{
public:
    virtual ~SampleControlViewDelegate() = default;
    virtual void onStartValueChanged(float value) = 0;
    virtual void onEndValueChanged(float value) = 0;
    virtual void onLoopStartValueChanged(float value) = 0;
    virtual void onMarkerDragStarted(int cursorId) = 0;
    virtual void onMarkerDragEnded(int cursorId) = 0;
};
