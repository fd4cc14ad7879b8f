#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "UI/Controls/UIView.h"

// The system pointer as the zoom-and-pan view drives it: its cursor over a component and its
// position on the screen. The default reaches the window system; tests without one put their
// own in place.
class PointerControl
{
public:
    virtual ~PointerControl() = default;
    virtual void setCursor(juce::Component& component, juce::MouseCursor::StandardCursorType type);
    virtual void moveTo(juce::Point<float> screenPosition);

    static PointerControl& system();
};

// A view over one content component wider than itself. One left-button drag zooms and pans it
// horizontally: moving up zooms out, down zooms in around the grabbed point, sideways pans. The
// pointer is hidden while the drag lasts and comes back at the height where it began.
class ZoomAndPanView : public UIView
{
public:
    ZoomAndPanView();
    ~ZoomAndPanView() override = default;

    // A drag begins or ends.
    virtual void onInteractionStarted() {}
    virtual void onInteractionEnded() {}
    // The visible part of the content (fractions of its width) after a layout step, and the
    // content position that lay under the pointer when the step began.
    virtual void onZoomAndPanChanged(float windowStart, float windowEnd, float anchor)
    {
        juce::ignoreUnused(windowStart, windowEnd, anchor);
    }

    // Not owned; becomes a visible child.
    void initContentView(juce::Component* newContent);
    // Fully zoomed out, content at the left.
    void resetBounds();
    void updateView();

    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    juce::Rectangle<float> getContentBounds() const { return contentBounds; }

    // Largest content width as a multiple of the view width; the owner may overwrite it.
    float maxZoom = 10.0f;
    // Zoom change per view height of vertical travel, relative to the current zoom.
    float dragSensitivity = 3.0f;
    PointerControl* pointer = &PointerControl::system();

protected:
    juce::Component* content = nullptr;
    // Pointer positions of the previous and the current drag step, as fractions of the view size.
    juce::Point<float> lastPosition;
    juce::Point<float> currentPosition;
    // x (<= 0) and width (>= 1) as fractions of the view width; y 0, height 1.
    juce::Rectangle<float> contentBounds{0.0f, 0.0f, 1.0f, 1.0f};
    juce::Point<float> screenPositionAtPress;

private:
    juce::Point<float> relativePosition(const juce::MouseEvent& event) const;
};
