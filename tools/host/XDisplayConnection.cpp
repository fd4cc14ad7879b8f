/*
 * Plays mouse gestures into an X server and reads its screen back, over one Xlib connection.
 * Command-line text is parsed into a PointerGesture, perform() sends that as XTest motion and
 * button events shifted by an origin, and capture() copies root-window pixels into a juce::Image
 * that countColours() can examine. Bad text throws UsageError and a failed connection throws
 * HostFailure, while a failed capture gives a null image. The methods use the display pointer
 * unchecked, because open() hands out an object after the connection has succeeded.
 */
#include "XDisplayConnection.h"

#include "CommandLine.h"

#include <set>

// After every JUCE header: Xlib defines macros (None, Bool, Status) that JUCE's names would hit.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{
// `point` is assigned after both numbers have parsed, so a failure leaves it as it was; "1,2,3"
// fails on the token count.
bool parsePoint(const juce::String& text, juce::Point<int>& point)
{
    const auto parts = juce::StringArray::fromTokens(text, ",", "");
    int x = 0, y = 0;
    if (parts.size() != 2 || !parseInt(parts[0], x) || !parseInt(parts[1], y))
        return false;
    point = { x, y };
    return true;
}

// Position of the lowest set bit of a colour mask, and the mask's width.
int maskShift(unsigned long mask)
{
    // A zero mask has no set bit and would loop forever without the first test; it gives 0.
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales a channel of any width to 0..255, rounding to nearest. With mask 0xF800 the shift is 11
// and the maximum 31, so a value of 16 gives (16 * 255 + 15) / 31 = 132, and 31 gives 255. A zero
// mask returns early, as the maximum would be a zero divisor.
juce::uint8 maskedChannel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const auto value = (pixel & mask) >> maskShift(mask);
    const auto maximum = mask >> maskShift(mask);
    return (juce::uint8)((value * 255 + maximum / 2) / maximum);
}
} // namespace

PointerGesture PointerGesture::parseClick(const juce::String& text)
{
    PointerGesture g;
    if (!parsePoint(text, g.from))
        throw UsageError { "--click expects X,Y, got \"" + text + "\"" };
    g.to = g.from;
    return g;
}

PointerGesture PointerGesture::parseDrag(const juce::String& text)
{
    PointerGesture g;
    g.isDrag = true;
    // Without a colon the first half is the whole text and the second is empty, so "10,20" is
    // refused by the second parsePoint.
    if (!parsePoint(text.upToFirstOccurrenceOf(":", false, false), g.from)
        || !parsePoint(text.fromFirstOccurrenceOf(":", false, false), g.to))
        throw UsageError { "--drag expects X1,Y1:X2,Y2, got \"" + text + "\"" };
    return g;
}

juce::String PointerGesture::describe() const
{
    const auto point = [](juce::Point<int> p) { return juce::String(p.x) + "," + juce::String(p.y); };
    return isDrag ? "drag from " + point(from) + " to " + point(to) : "click at " + point(from);
}

struct XDisplayConnection::Native
{
    Display* display = nullptr;
};

XDisplayConnection::XDisplayConnection(std::unique_ptr<Native> n) : native(std::move(n)) {}

XDisplayConnection::~XDisplayConnection()
{
    XCloseDisplay(native->display);
}

std::unique_ptr<XDisplayConnection> XDisplayConnection::open()
{
    auto n = std::make_unique<Native>();
    n->display = XOpenDisplay(nullptr);
    if (n->display == nullptr)
        throw HostFailure { "cannot open the X display \"" + juce::SystemStats::getEnvironmentVariable("DISPLAY", {})
                            + "\" (run under tools/xvfb's XvfbRun, or on a desktop)" };
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(n->display, &eventBase, &errorBase, &major, &minor))
    {
        // Native has no destructor that closes the display, so it is closed by hand before the
        // throw.
        XCloseDisplay(n->display);
        throw HostFailure { "the X server lacks the XTest extension" };
    }
    return std::unique_ptr<XDisplayConnection>(new XDisplayConnection(std::move(n)));
}

juce::Rectangle<int> XDisplayConnection::getScreenBounds() const
{
    const int screen = DefaultScreen(native->display);
    return { DisplayWidth(native->display, screen), DisplayHeight(native->display, screen) };
}

void XDisplayConnection::perform(const PointerGesture& gesture, juce::Point<int> origin,
                                 const std::function<void()>& afterEachEvent, int dragSteps)
{
    // A click runs the callback three times (move, press, release); a drag adds one call per step,
    // 15 in all with 12 steps.
    auto* display = native->display;
    const auto send = [&](auto&& fakeEvent)
    {
        fakeEvent();
        // XSync waits for a reply from the server, so the event has been processed there before
        // the callback runs.
        XSync(display, False);
        afterEachEvent();
    };
    const auto moveTo = [&](juce::Point<int> p)
    { send([&] { XTestFakeMotionEvent(display, -1, origin.x + p.x, origin.y + p.y, CurrentTime); }); };

    moveTo(gesture.from);
    send([&] { XTestFakeButtonEvent(display, 1, True, CurrentTime); });
    // Multiplying before dividing makes the last step land exactly on `to`: over 100 pixels in 12
    // steps, step 1 moves 1 * 100 / 12 = 8 and step 12 moves 100. Dividing first would stop at 96.
    if (gesture.isDrag)
        for (int step = 1; step <= dragSteps; ++step)
            moveTo(gesture.from + (gesture.to - gesture.from) * step / dragSteps);
    send([&] { XTestFakeButtonEvent(display, 1, False, CurrentTime); });
}

juce::Image XDisplayConnection::capture(juce::Rectangle<int> screenArea) const
{
    // XGetImage raises a BadMatch error for an area reaching off the screen, so it is clipped
    // first. The image is then smaller than asked for, and its pixel 0,0 is the clipped corner.
    const auto area = screenArea.getIntersection(getScreenBounds());
    if (area.isEmpty())
        return {};

    auto* display = native->display;
    XImage* x = XGetImage(display, DefaultRootWindow(display), area.getX(), area.getY(), (unsigned)area.getWidth(),
                          (unsigned)area.getHeight(), AllPlanes, ZPixmap);
    if (x == nullptr)
        return {};

    juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    {
        juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int xPos = 0; xPos < area.getWidth(); ++xPos)
            {
                const auto p = XGetPixel(x, xPos, y);
                pixels.setPixelColour(xPos, y,
                                      juce::Colour(maskedChannel(p, x->red_mask), maskedChannel(p, x->green_mask),
                                                   maskedChannel(p, x->blue_mask)));
            }
    }
    XDestroyImage(x);
    return image;
}

// A null image has no pixels and counts 0, so a failed capture() reads as no colours.
int countColours(const juce::Image& image, int limit)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            colours.insert(image.getPixelAt(x, y).getARGB());
            if ((int)colours.size() >= limit)
                return limit;
        }
    return (int)colours.size();
}
