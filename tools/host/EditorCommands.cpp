/*
 * Opens a plug-in's editor in a window on an X display, measures and resizes it, plays pointer
 * gestures into it and checks the outcome, once or for many openings. EditorRequest gathers the
 * options, and editor() runs the openings on the message thread; its waits go through pump(),
 * because the editor draws and reacts only while the message loop runs. XDisplayConnection
 * captures the screen and performs the gestures. If asked, one RenderThread renders the same
 * instance meanwhile, across all openings, and is stopped before its summary is read.
 */
#include "EditorCommands.h"

#include "CheckList.h"
#include "HostOptions.h"
#include "MidiPhrases.h"
#include "PluginHost.h"
#include "RenderThread.h"
#include "XDisplayConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>
#include <optional>

namespace
{
// What the limit probe asks the editor for: smaller and larger than any editor allows.
constexpr int smallestAsked = 1;
constexpr int largestAsked = 4096;
// The editor counts as drawn once its window shows at least this many colours: an empty
// window is one colour, the host's frame around a view that is still empty at most two.
constexpr int drawnColours = 3;
// Message-loop rounds while waiting for the editor to draw itself.
constexpr int maxPaintRounds = 1000;

// Has to be called on the message thread. Painting, timers and window events are handled in here;
// a plain sleep of the same length would freeze the editor.
void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// The same form that parseSize() reads. The checks compare sizes as these strings.
juce::String sizeText(juce::Point<int> size)
{
    return juce::String(size.x) + "x" + juce::String(size.y);
}

// "1200x540" gives 1200 and 540. Sides below 1 are refused, and `size` is left untouched on
// failure.
bool parseSize(const juce::String& text, juce::Point<int>& size)
{
    int w = 0, h = 0;
    if (!text.containsChar('x') || !parseInt(text.upToFirstOccurrenceOf("x", false, false), w)
        || !parseInt(text.fromFirstOccurrenceOf("x", false, false), h) || w < 1 || h < 1)
        return false;
    size = { w, h };
    return true;
}

// --NAME WxH; with `second`, --NAME WxH:WxH, and `second` gets the size after the colon.
std::optional<juce::Point<int>> takeSize(CommandLine& cl, const juce::String& name, const juce::String& example,
                                         std::optional<juce::Point<int>>* second = nullptr)
{
    const auto text = cl.take(name);
    if (!text)
        return std::nullopt;
    // `second` is written only when both halves parse, and a missing option leaves it alone. The
    // smallest and largest expected sizes are therefore both set or both empty, and editor()
    // relies on that when it tests just the first.
    juce::Point<int> first, other;
    const bool ok = second == nullptr
                        ? parseSize(*text, first)
                        : parseSize(text->upToFirstOccurrenceOf(":", false, false), first)
                              && parseSize(text->fromFirstOccurrenceOf(":", false, false), other);
    if (!ok)
        throw UsageError { "--" + name + " expects " + (second == nullptr ? "WxH" : "WxH:WxH") + ", e.g. " + example
                           + ", got \"" + *text + "\"" };
    if (second != nullptr)
        *second = other;
    return first;
}

// The top-level window a DAW puts a plug-in's editor in; it owns the editor.
class EditorWindow : public juce::DocumentWindow
{
public:
    EditorWindow(juce::AudioProcessorEditor* editor, const juce::String& title)
        : juce::DocumentWindow(title, juce::Colours::black, 0)
    {
        setUsingNativeTitleBar(true);
        // The window takes ownership of the editor and fits itself to the editor's size, so
        // destroying the window deletes the editor. Done before setVisible(), so that the window
        // first appears at that size.
        setContentOwned(editor, true);
        setTopLeftPosition(0, 0);
        setVisible(true);
    }

    // Only the host closes it.
    void closeButtonPressed() override {}
};

// The size of the plug-in's view. When a VST3 view cannot resize, JUCE's host resizes its own
// editor component anyway and keeps the view, its only child, at the view's size.
juce::Point<int> viewSize(const juce::Component& editor)
{
    // A fixed 800x400 view asked for 4096x4096 leaves the outer component at 4096x4096 and its
    // only child at 800x400. Reading the child gives 800x400, so the editor is not mistaken for a
    // resizable one.
    const auto* view = editor.getNumChildComponents() == 1 ? editor.getChildComponent(0) : &editor;
    return { view->getWidth(), view->getHeight() };
}

// Returns the size the view ended up with, which may not be the size asked for. The pump gives
// changes that arrive as messages time to take effect before it is read.
juce::Point<int> resizeTo(juce::Component& editor, juce::Point<int> asked)
{
    editor.setSize(asked.x, asked.y);
    pump(50);
    return viewSize(editor);
}

// Pumps the message loop until the editor's area of the screen shows what the plug-in drew.
bool waitUntilDrawn(const XDisplayConnection& display, const juce::Component& editor)
{
    // With 20 ms per round this gives up after 20 seconds or a little more. The pump comes before
    // the capture because nothing is painted until the loop has run.
    for (int round = 0; round < maxPaintRounds; ++round)
    {
        pump(20);
        if (countColours(display.capture(editor.getScreenBounds()), drawnColours) >= drawnColours)
        {
            // Let the rest of a repaint that has begun reach the screen.
            pump(100);
            return true;
        }
    }
    return false;
}

void writeScreenshot(const juce::Image& image, const juce::String& path)
{
    const auto file = toFile(path);
    file.getParentDirectory().createDirectory();
    // JUCE's FileOutputStream appends to an existing file, so without this the new image would
    // land behind the old one's bytes.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    // The image is tested first, then the stream, so the encoder runs only with a valid image and
    // an open file.
    if (!image.isValid() || out.failedToOpen() || !png.writeImageToStream(image, out))
        throw HostFailure { "cannot write the screenshot " + file.getFullPathName() };
    std::cout << "screenshot: " << file.getFullPathName() << " (" << image.getWidth() << "x" << image.getHeight() << ")\n";
}

struct EditorRequest
{
    int cycles = 1;
    // 0 means that no render thread is started.
    double renderSeconds = 0.0;
    bool automate = false;
    int seed = 1;
    std::vector<PointerGesture> gestures;
    std::optional<juce::String> screenshot;
    std::optional<juce::Point<int>> expectedSize;
    std::optional<juce::Point<int>> expectedSmallest;
    // Set exactly when expectedSmallest is.
    std::optional<juce::Point<int>> expectedLargest;

    static EditorRequest take(CommandLine& cl)
    {
        EditorRequest r;
        r.cycles = cl.takeInt("cycles").value_or(1);
        if (r.cycles < 1 || r.cycles > 1000)
            throw UsageError { "--cycles must be between 1 and 1000" };
        r.renderSeconds = cl.takeDouble("render-seconds").value_or(0.0);
        // The negated range also turns NaN away.
        if (!(r.renderSeconds >= 0.0 && r.renderSeconds <= 600.0))
            throw UsageError { "--render-seconds must be between 0 and 600" };
        r.automate = cl.takeFlag("automate");
        if (r.automate && r.renderSeconds == 0.0)
            throw UsageError { "--automate needs --render-seconds" };
        r.seed = cl.takeInt("seed").value_or(1);
        // takeAll() collects one option name at a time, so all clicks are performed before all
        // drags, whatever their order on the command line.
        for (const auto& text : cl.takeAll("click"))
            r.gestures.push_back(PointerGesture::parseClick(text));
        for (const auto& text : cl.takeAll("drag"))
            r.gestures.push_back(PointerGesture::parseDrag(text));
        r.screenshot = cl.take("screenshot");
        r.expectedSize = takeSize(cl, "expect-size", "1200x540");
        r.expectedSmallest = takeSize(cl, "expect-limits", "600x270:1440x648", &r.expectedLargest);
        return r;
    }
};
} // namespace

namespace EditorCommands
{
int editor(CommandLine& cl)
{
    const auto settings = takeHostSettings(cl);
    const auto request = EditorRequest::take(cl);
    cl.expectDone(1);

    auto display = XDisplayConnection::open();
    auto host = PluginHost::load(toFile(cl.getPositional(0)), settings);
    host->prepare();
    auto& instance = host->getInstance();
    // Read before the render thread and the editor exist, so the comparison at the end covers
    // changes from opening, gestures and automation alike.
    const auto valuesAtStart = host->getParameters();

    CheckList checks;
    checks.check(instance.hasEditor(), "the plug-in has an editor");
    if (!instance.hasEditor())
        return checks.finish("the editor");

    // Declared after the host, so that it is destroyed first when an exception, such as a failed
    // screenshot, leaves this function.
    std::unique_ptr<RenderThread> renderer;
    if (request.renderSeconds > 0.0)
    {
        RenderThread::Settings render;
        TransportSettings transport;
        MidiPhrases::buildPhrase("demo", transport.tempo, render.phrase);
        // Needs the phrase already built, as its end time is read from it. Half a second is added
        // before it starts again: a phrase that ends at 7.5 s loops every 8 s.
        render.loopSeconds = MidiPhrases::getEndTime(render.phrase) + 0.5;
        render.automate = request.automate;
        render.seed = request.seed;
        renderer = std::make_unique<RenderThread>(*host, settings.sampleRate, settings.blockSize, render);
        renderer->start();
        std::cout << "rendering: the demo phrase in a loop, " << request.renderSeconds << " s of audio per opening"
                  << (request.automate ? ", with automation" : "") << "\n";
    }
    // 2 s at 48000 Hz are 96000 frames.
    const auto framesPerOpening = (juce::int64)std::llround(request.renderSeconds * settings.sampleRate);

    std::optional<juce::Point<int>> firstSize;
    for (int cycle = 1; cycle <= request.cycles; ++cycle)
    {
        checks.setContext("opening " + juce::String(cycle));
        // JUCE returns the existing editor if there still is one, so each opening gets a new one
        // only because the window of the previous opening was destroyed.
        auto* editor = instance.createEditorIfNeeded();
        checks.check(editor != nullptr, "the plug-in created its editor");
        if (editor == nullptr)
            break;
        // The thread's count runs on over all openings; this is the starting point for the frames
        // this opening waits for.
        const auto framesAtOpening = renderer ? renderer->getFramesRendered() : 0;

        // From here on the window owns the editor, and the raw pointer is good only until the
        // window is reset.
        auto window = std::make_unique<EditorWindow>(editor, instance.getName());
        const bool drawn = waitUntilDrawn(*display, *editor);
        checks.check(editor->isShowing() && editor->getPeer() != nullptr, "the editor is in a window on screen");
        checks.check(drawn, "the editor drew its window");

        const auto size = viewSize(*editor);
        std::cout << "opening " << cycle << ": editor size " << sizeText(size) << "\n";
        // The screenshot and the size probe belong to the first opening only. The screenshot is
        // taken before the probe, while the editor still has the size it opened with.
        if (!firstSize)
        {
            firstSize = size;
            if (request.screenshot)
                writeScreenshot(display->capture(editor->getScreenBounds()), *request.screenshot);

            const auto smallest = resizeTo(*editor, { smallestAsked, smallestAsked });
            const auto largest = resizeTo(*editor, { largestAsked, largestAsked });
            const auto restored = resizeTo(*editor, size);
            // An editor that opens at 1200x540 with limits 600x270 and 1440x648 answers the probes
            // with those limits and counts as resizable; a fixed one answers 1200x540 both times.
            const bool resizable = smallest != size || largest != size;
            std::cout << "resizable: " << (resizable ? "yes" : "no") << "\n";
            std::cout << "smallest size: " << sizeText(smallest) << " (asked " << sizeText({ smallestAsked, smallestAsked }) << ")\n";
            std::cout << "largest size: " << sizeText(largest) << " (asked " << sizeText({ largestAsked, largestAsked }) << ")\n";
            checks.checkEqual("size after resizing back", sizeText(restored), sizeText(size));
            if (request.expectedSize)
                checks.checkEqual("editor size", sizeText(size), sizeText(*request.expectedSize));
            if (request.expectedSmallest)
            {
                checks.checkEqual("smallest size", sizeText(smallest), sizeText(*request.expectedSmallest));
                checks.checkEqual("largest size", sizeText(largest), sizeText(*request.expectedLargest));
            }
            // The probe made the editor repaint; the gestures that follow should meet a drawn
            // editor.
            if (resizable)
                waitUntilDrawn(*display, *editor);
        }
        else
        {
            // Compared before this opening's own gestures. A plug-in that remembers a size dragged
            // in an earlier opening would therefore fail here.
            checks.checkEqual("editor size", sizeText(size), sizeText(*firstSize));
        }

        for (const auto& gesture : request.gestures)
        {
            std::cout << "input: " << gesture.describe() << "\n";
            // The editor's position is read anew for each gesture, since an earlier one may have
            // moved it. The callback lets perform() run the message loop, without which the editor
            // could not react to the pointer.
            display->perform(gesture, editor->getScreenPosition(), [] { pump(30); });
            pump(30);
            std::cout << "size after input: " << sizeText(viewSize(*editor)) << "\n";
        }

        // Pumps instead of blocking, so that the editor keeps repainting while audio is rendered.
        // isRendering() ends the wait when the thread has stopped early; the frame count alone
        // would never be reached then.
        if (renderer)
            while (renderer->getFramesRendered() < framesAtOpening + framesPerOpening && renderer->isRendering())
                pump(10);

        // Deletes the editor while the render thread, if there is one, goes on, so closing during
        // playback is exercised too. The pump lets the window's closing messages through before
        // the next opening.
        window.reset();
        pump(50);
    }
    checks.setContext({});

    if (renderer)
    {
        // Stopped first, so that the summary no longer changes while it is read.
        renderer->stop();
        const auto summary = renderer->getSummary();
        std::cout << "rendered: " << summary.blocks << " blocks, " << juce::String((double)summary.frames / settings.sampleRate, 3)
                  << " s, peak " << juce::String(summary.peak, 6) << ", " << summary.parameterChanges
                  << " parameter changes from the render thread\n";
        checks.check(summary.error.isEmpty(), "every render ran" + (summary.error.isEmpty() ? juce::String() : ": " + summary.error));
        checks.check(summary.nonFiniteBlocks == 0, juce::String(summary.nonFiniteBlocks) + " block(s) held non-finite samples");
        checks.check(summary.blocksWithMidiLeft == 0, juce::String(summary.blocksWithMidiLeft) + " block(s) left MIDI in the buffer");
        // Not asked for under automation, because random parameter values may silence the plug-in
        // altogether.
        if (!request.automate)
            checks.check(summary.peak > 0.0f, "the phrase sounded");
    }

    pump(50);
    const auto values = host->getParameters();
    // Entries are paired by index, and the double bound covers lists of different length. The
    // comparison is exact, so even a tiny change is printed, but it is only a report and fails no
    // check.
    for (size_t i = 0; i < values.size() && i < valuesAtStart.size(); ++i)
        if (values[i].value != valuesAtStart[i].value)
            std::cout << "changed: " << values[i].name << " " << formatValue(valuesAtStart[i].value) << " -> "
                      << formatValue(values[i].value) << " \"" << values[i].valueText << "\"\n";
    if (!request.gestures.empty())
        printParameterValues(values);
    return checks.finish("the editor");
}

juce::String getUsage()
{
    return R"(  editor BUNDLE [--cycles N] [--render-seconds S [--automate] [--seed N]]
                 [--click X,Y ...] [--drag X1,Y1:X2,Y2 ...] [--screenshot FILE.png]
                 [--expect-size WxH] [--expect-limits WxH:WxH]
                              opens the editor in a window on the X display ($DISPLAY; see
                              tools/xvfb/XvfbRun), waits until it has drawn itself, reports its
                              size and, on the first opening, the sizes it takes when asked for
                              1x1 and 4096x4096; then performs the clicks and drags (real X
                              pointer input, points relative to the editor's top-left corner),
                              closes it, N times; with --render-seconds a thread renders the demo
                              phrase in a loop meanwhile, S seconds of audio per opening, and
                              --automate sets random parameters before every block; prints the
                              parameters that changed (and all values after input); fails on
                              non-finite audio or when a size differs from the expected one
)";
}
} // namespace EditorCommands
