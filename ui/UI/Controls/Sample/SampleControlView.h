#pragma once

#include <memory>
#include <vector>

#include "UI/Controls/Sample/SampleControlViewDelegate.h"
#include "UI/Controls/Sample/SampleCursor.h"

// The top layer of the sample editor: the start, end and loop-start markers, the loop region
// (narrowed at the top by the crossfade) and, during a zoom drag, the line at the grabbed
// point. Takes no clicks itself; its markers do.
class SampleControlView : public UIView, public SampleCursorDelegate
{
public:
    enum CursorIndex
    {
        startCursor = 0,
        endCursor = 1,
        loopStartCursor = 2
    };

    explicit SampleControlView(SampleControlViewDelegate* delegate);

    void setStart(float value);
    void setEnd(float value);
    void setLoopStart(float value);
    void setIsLooping(bool looping);
    void setCrossfade(float fraction);
    void setTouchPosition(float position);
    void setIsInteracting(bool interacting);

    void onDragStarted(int cursorId) override;
    void onValueChanged(int cursorId, float value) override;
    void onDragEnded(int cursorId) override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    SampleCursor& getCursor(int index) { return *cursors[static_cast<std::size_t>(index)]; }
    bool getIsLooping() const { return isLooping; }
    bool getIsInteracting() const { return isInteracting; }
    float getCrossfade() const { return crossfade; }
    float getTouchPosition() const { return touchPosition; }

    static constexpr int cursorsCount = 3;
    // A marker is this many line widths wide.
    static constexpr float cursorWidthFactor = 7.0f;

private:
    SampleControlViewDelegate* delegate;
    float touchPosition = 0.0f;
    bool isInteracting = false;
    std::vector<std::unique_ptr<SampleCursor>> cursors;
    bool isLooping = false;
    float crossfade = 0.0f;
};
