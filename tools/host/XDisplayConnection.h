#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

// A press of the first mouse button at one point, moved to another while held (the same point
// for a click). Points are relative to the editor's top-left corner, in pixels.
struct PointerGesture
{
    juce::Point<int> from;
    juce::Point<int> to;
    bool isDrag = false;

    // "X,Y" for a click, "X1,Y1:X2,Y2" for a drag; throws UsageError otherwise.
    static PointerGesture parseClick(const juce::String& text);
    static PointerGesture parseDrag(const juce::String& text);

    juce::String describe() const;
};

// The host's own connection to the X server its windows are on ($DISPLAY): real pointer input
// through the XTest extension, which the server handles exactly like a mouse, and the screen's
// pixels. A plug-in draws its editor into X windows of its own, out of reach of the host's
// components, so what is on screen is what shows the editor.
class XDisplayConnection
{
public:
    // Throws HostFailure when $DISPLAY cannot be opened or the server lacks XTest.
    static std::unique_ptr<XDisplayConnection> open();
    ~XDisplayConnection();

    juce::Rectangle<int> getScreenBounds() const;

    // Performs the gesture at `origin` + its points (screen coordinates). `afterEachEvent` runs
    // once the server has handled each event, so the receiving windows can take it in order;
    // a drag moves in `dragSteps` steps.
    void perform(const PointerGesture& gesture, juce::Point<int> origin, const std::function<void()>& afterEachEvent,
                 int dragSteps = 12);

    // The pixels of a screen area as the server shows them, clipped to the screen.
    juce::Image capture(juce::Rectangle<int> screenArea) const;

private:
    struct Native;
    explicit XDisplayConnection(std::unique_ptr<Native> native);

    std::unique_ptr<Native> native;
};

// Number of different colours in an image, counted up to `limit`.
int countColours(const juce::Image& image, int limit);
