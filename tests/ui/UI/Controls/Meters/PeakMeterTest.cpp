/*
 * Checks level meters by their painted pixels, their repaint counter and the values they last
 * read. The view takes its levels through pointers to atomic floats, which the view tests own and
 * write themselves, and update() is the point where a new level is noticed. The container tests
 * put the same view below a title, bind it to a display parameter with attach(), and let the
 * kernel write the level, once directly and once by rendering a note. The end of the file
 * registers two ready-made meters with the controls sheet.
 */
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "Parameters/ParameterList.h"
#include "Processors/PluginProcessor.h"
#include "UI/Controls/Meters/PeakMeterContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Walks the product's parameter list and returns the first display parameter with this name;
// entries of another type fail the dynamic_cast and are passed over. The pointer still belongs to
// the list, so it must not outlive the fixture.
ParameterUI* displayParameter(ProductFixture& fixture, const std::string& name)
{
    for (auto* entry : fixture.processor().getParameters()->items)
        if (auto* p = dynamic_cast<ParameterUI*>(entry); p != nullptr && p->name == name)
            return p;
    // ADD_FAILURE records the failure without leaving the function, which an ASSERT could not do
    // in a function that returns a value. The tests that go on to use the result stop on nullptr
    // with their own ASSERT_NE.
    ADD_FAILURE() << "no display parameter " << name;
    return nullptr;
}

// Rows of column x filled with the bar colour: the first and one past the last.
std::pair<int, int> filledRows(const juce::Image& image, int x, juce::Colour colour)
{
    // Both stay at -1 when no pixel matches, so {-1, -1} means an empty bar. A gap inside the band
    // would not show, since just the outermost matches are kept.
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (near(image.getPixelAt(x, y), colour, 6))
        {
            if (first < 0)
                first = y;
            last = y + 1;
        }
    return {first, last};
}

// A view wired to two levels that the test can write directly. The view holds the addresses of the
// cells, so it is declared last: members are destroyed in reverse order, and the view goes before
// the cells and the frame it depends on.
struct Meter
{
    explicit Meter(float editorHeight = defaultEditorHeight) : frame(editorHeight)
    {
        view.values[0] = &cells[0];
        view.values[1] = &cells[1];
        view.mainColor = Varnik::green;
    }
    TestFrame frame;
    std::atomic<float> cells[2]{0.0f, 0.0f};
    PeakMeterView view;
};
} // namespace

// Fill of a 40 x 200 bar: rows from the top edge (as shares of the height) that the level covers.
TEST(PeakMeterView, LevelsAndDirections)
{
    struct Case
    {
        const char* name;
        bool decibel, symmetric, up;
        float value;
        float top, bottom; // filled band, shares of the height; top == bottom: nothing
    };
    // In the decibel cases the value is dBFS + 100 and the scale spans about 53.3 dB. 60 gives (60
    // - 46.67) / 53.33 = 0.25 of the bar, 80 gives 0.625, and 46.67 or less gives nothing.
    const Case cases[] = {
        {"dB up 0 dBFS full", true, false, true, 100.0f, 0.0f, 1.0f},
        {"dB up -40 dBFS quarter", true, false, true, 60.0f, 0.75f, 1.0f},
        {"dB up -20 dBFS 62.5 %", true, false, true, 80.0f, 0.375f, 1.0f},
        {"dB up -53.3 dBFS empty", true, false, true, 46.67f, 1.0f, 1.0f},
        {"dB up silence empty", true, false, true, 0.0f, 1.0f, 1.0f},
        {"dB down -40 dBFS", true, false, false, 60.0f, 0.0f, 0.75f},
        {"linear down half", false, false, false, 0.5f, 0.0f, 0.5f},
        {"linear clamps at 1", false, false, false, 3.0f, 0.0f, 1.0f},
        // Up fills 1 - level from the bottom.
        {"linear up clamps at 0", false, false, true, -2.0f, 0.0f, 1.0f},
        {"linear up 0.75", false, false, true, 0.75f, 0.75f, 1.0f},
        {"symmetric +0.5", false, true, true, 0.5f, 0.25f, 0.5f},
        {"symmetric +1 upper half", false, true, true, 1.0f, 0.0f, 0.5f},
        {"symmetric -1 lower half", false, true, true, -1.0f, 0.5f, 1.0f},
        {"symmetric 0 nothing", false, true, false, 0.0f, 0.5f, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Meter meter;
        meter.view.isDecibel = c.decibel;
        // A symmetric bar grows from the centre by half the value: +0.5 covers 0.5 - 0.25 = 0.25
        // to 0.5 of the height, and a negative value grows downwards instead.
        meter.view.isSymmetric = c.symmetric;
        // The direction changes the share as well as the edge. At 60 in decibels, up fills the
        // lower 0.25 while down fills the upper 0.75; a linear 0.75 with up also fills the lower
        // 0.25.
        meter.view.isUp = c.up;
        meter.view.forceAdapt = false;
        meter.cells[0] = c.value;
        meter.frame.hold(meter.view, {0, 0, 40, 200});
        const auto image = paint(meter.view);
        const auto [first, last] = filledRows(image, 20, Varnik::green);
        if (c.top == c.bottom)
        {
            // An empty band has no first row to compare, whichever edge the case gives for it, so
            // the missing match is the whole check.
            EXPECT_EQ(first, -1);
            continue;
        }
        // One row of tolerance absorbs rounding at the band's edges. The quarter case expects rows
        // 150 to 200.
        EXPECT_NEAR(first, c.top * 200.0f, 1.0f);
        EXPECT_NEAR(last, c.bottom * 200.0f, 1.0f);
        // A full bar leaves no background row to sample.
        if (last - first >= 199)
            continue;
        // The rest of the bar shows the background.
        const int outside = first > 2 ? first / 2 : (last + 200) / 2;
        // The background has the bar's own hue at low opacity, 38 / 255 being about 0.15. Hue and
        // alpha are therefore compared separately, with the alpha forced to 1 for the first
        // comparison.
        EXPECT_TRUE(near(image.getPixelAt(20, outside).withAlpha(1.0f), Varnik::green, 8));
        EXPECT_NEAR(image.getPixelAt(20, outside).getAlpha(), 38, 3);
    }
}

TEST(PeakMeterView, BarAreaAndStereoBars)
{
    for (const float height : {minimumEditorHeight, defaultEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        Meter meter(height);
        meter.view.isDecibel = false;
        meter.cells[0] = 1.0f;
        meter.cells[1] = 1.0f;
        // At a width of 100 the 60 px bar leaves 20 empty pixels on either side, which the two
        // coverage checks look at.
        meter.frame.hold(meter.view, {0, 0, 100, 80});
        // Force adapt: 60 px centred.
        auto image = paint(meter.view);
        EXPECT_EQ(coverage(image, {0, 0, 20, 80}), 0.0f);
        EXPECT_EQ(coverage(image, {80, 0, 20, 80}), 0.0f);
        EXPECT_EQ(shareOf(image, {21, 0, 58, 80}, Varnik::green), 1.0f);

        // Stereo: two bars of equal width, two line widths apart.
        meter.view.isStereo = true;
        image = paint(meter.view);
        const float lw = meter.frame.metrics.getLineWidth();
        // With a line width of 2 each bar is (60 - 4) / 2 = 28 px wide: the left one spans 20 to
        // 48, the right one 52 to 80. The sampled areas stay a few pixels inside, away from
        // blended edges.
        const float bar = (60.0f - 2.0f * lw) / 2.0f;
        EXPECT_EQ(shareOf(image, {22, 0, static_cast<int>(bar) - 3, 80}, Varnik::green), 1.0f);
        EXPECT_EQ(shareOf(image, {static_cast<int>(20.0f + bar + 2.0f * lw) + 2, 0, static_cast<int>(bar) - 3, 80},
                          Varnik::green),
                  1.0f);
        const int gapStart = static_cast<int>(std::ceil(20.0f + bar)) + 1;
        const int gapEnd = static_cast<int>(20.0f + bar + 2.0f * lw) - 1;
        // With thin lines the trimmed gap has no whole column left: a line width of 1 gives start
        // 50 and end 50, so there is nothing to sample.
        if (gapEnd > gapStart)
            EXPECT_EQ(coverage(image, {gapStart, 0, gapEnd - gapStart, 80}), 0.0f);

        // Horizontal: the whole width, the bar's width scaled by the level.
        meter.view.isStereo = false;
        meter.view.isHorizontal = true;
        // Half of 100 px puts the bar's end at 50. The samples stop at 49 and resume at 52, and
        // the last check shows that the unfilled half still has its background.
        meter.cells[0] = 0.5f;
        image = paint(meter.view);
        EXPECT_EQ(shareOf(image, {1, 0, 48, 80}, Varnik::green), 1.0f);
        EXPECT_EQ(shareOf(image, {52, 0, 47, 80}, Varnik::green), 0.0f);
        EXPECT_GT(coverage(image, {52, 0, 47, 80}), 0.99f);
    }
}

TEST(PeakMeterView, RepaintsOnlyWhenSomethingChanged)
{
    Meter meter;
    meter.cells[0] = 50.0f;
    // The tick count stands for repaints here: it rises when update() finds a change and stays put
    // when the level is the one read before.
    meter.view.update();
    EXPECT_EQ(meter.view.getTickCount(), 1);
    meter.view.update();
    EXPECT_EQ(meter.view.getTickCount(), 1);

    // Published from another thread, as the audio thread does.
    std::thread([&] { meter.cells[0].store(51.0f); }).join();
    meter.view.update();
    EXPECT_EQ(meter.view.getTickCount(), 2);
    EXPECT_EQ(meter.view.lastValues[0], 51.0f);

    // The second slot counts only in stereo; switching stereo repaints once.
    meter.cells[1] = 7.0f;
    meter.view.update();
    EXPECT_EQ(meter.view.getTickCount(), 2);
    meter.view.isStereo = true;
    meter.view.update();
    EXPECT_EQ(meter.view.getTickCount(), 3);
    meter.view.update();
    EXPECT_EQ(meter.view.getTickCount(), 3);

    // NaN differs from everything, itself included.
    meter.cells[0] = std::numeric_limits<float>::quiet_NaN();
    meter.view.update();
    meter.view.update();
    EXPECT_EQ(meter.view.getTickCount(), 5);
    // A NaN left in the cell would force a repaint on every update, and the count of three below
    // would then prove nothing about waiting. The next update stores the 0, so the loop runs on an
    // unchanged level.
    meter.cells[0] = 0.0f;

    // Waiting repaints on every tick and restarts the pulse.
    meter.view.update();
    meter.view.setIsWaiting(true);
    EXPECT_EQ(meter.view.getTickCount(), 0);
    for (int i = 0; i < 3; ++i)
        meter.view.update();
    EXPECT_EQ(meter.view.getTickCount(), 3);
}

TEST(PeakMeterView, WaitingPulsesTheBackgroundInWhite)
{
    Meter meter;
    // Without any source the view must still paint its waiting state.
    meter.view.values = {nullptr, nullptr};
    meter.frame.hold(meter.view, {0, 0, 40, 100});
    meter.view.setIsWaiting(true);
    auto image = paint(meter.view);
    auto pixel = image.getPixelAt(20, 50);
    EXPECT_TRUE(near(pixel.withAlpha(1.0f), juce::Colours::white));
    EXPECT_NEAR(pixel.getAlpha(), 0.6f * 255.0f, 2.0f);
    // Half a period later: alpha 0.2.
    meter.view.tickCount = 196;
    image = paint(meter.view);
    EXPECT_NEAR(image.getPixelAt(20, 50).getAlpha(), 0.2f * 255.0f, 2.0f);
}

TEST(PeakMeterContainer, LayoutBelowTheTitleAtEveryEditorHeight)
{
    for (const float height : {minimumEditorHeight, defaultEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        const float unit = height / 360.0f;
        TestFrame frame(height);
        PeakMeterContainer meter(nullptr, "output");
        frame.hold(meter, {0, 0, static_cast<int>(20.0f * unit), static_cast<int>(60.0f * unit)});
        const float l = meter.getLeftMargin(), t = meter.getTopMargin();
        EXPECT_GT(meter.titleHeight, 0.0f);
        // The sums are truncated as a whole, not term by term: a margin of 3.6 and a title of 4.6
        // give y = 8, where separate truncation would give 7.
        EXPECT_EQ(meter.view->getBounds(),
                  juce::Rectangle<int>(static_cast<int>(l), static_cast<int>(t + meter.titleHeight),
                                       static_cast<int>(meter.getWidth() - 2.0f * l),
                                       static_cast<int>(meter.getHeight() - meter.titleHeight - 2.0f * t)));
        meter.setDisplayTitle(false);
        // Called by hand so that the bounds are worked out again without the title; the view then
        // starts right at the top margin.
        meter.resized();
        EXPECT_EQ(meter.view->getY(), static_cast<int>(t));
        EXPECT_TRUE(meter.alwaysUpdate);
        EXPECT_EQ(meter.getTitle(), "OUTPUT");
    }
}

TEST(PeakMeterContainer, ReadsWhatTheKernelPublishes)
{
    ProductFixture fixture;
    auto* peak = displayParameter(fixture, "Peak");
    auto* lfo = displayParameter(fixture, "LfoMeter");
    ASSERT_NE(peak, nullptr);
    ASSERT_NE(lfo, nullptr);
    TestFrame frame;
    PeakMeterContainer output(peak, "");
    PeakMeterContainer lfoMeter(lfo, "");
    // Binding comes before the kernel writes: after attach() the view's first slot points at a
    // live value, and the updates below read whatever is there.
    output.attach(fixture.state());
    lfoMeter.attach(fixture.state());
    ASSERT_NE(output.view->values[0], nullptr);
    // One slot only: a stereo switch reads nothing beyond it.
    EXPECT_EQ(output.view->values[1], nullptr);

    auto& kernel = *fixture.processor().kernel;
    // Written from a second thread and joined before the update, so the expected values are
    // certain to be visible.
    std::thread([&] {
        kernel.setFeedback(static_cast<unsigned long>(peak->index), 80.0f);
        kernel.setFeedback(static_cast<unsigned long>(lfo->index), -0.5f);
    }).join();
    output.update();
    lfoMeter.update();
    EXPECT_EQ(output.view->lastValues[0], 80.0f);
    EXPECT_EQ(lfoMeter.view->lastValues[0], -0.5f);

    // Through a real block: the meter follows the engine's output.
    auto& processor = fixture.processor();
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    // 20 blocks of 512 samples are about 213 ms at 48 kHz. The note-on goes in with the first
    // block alone, and with no note-off the note stays held.
    for (int block = 0; block < 20; ++block)
    {
        processor.processBlock(buffer, midi);
        midi.clear();
    }
    output.update();
    // On the meter's scale 60 is -40 dBFS, so the level must be clearly above silence; the upper
    // bound of 130 leaves 30 dB over full scale.
    EXPECT_GT(output.view->lastValues[0], 60.0f);
    EXPECT_LE(output.view->lastValues[0], 130.0f);
    processor.releaseResources();

    output.setMainColor(Varnik::red);
    EXPECT_EQ(output.view->mainColor, Varnik::red);
}

TEST(PeakMeterContainer, RightClickReportsTheMeterOnce)
{
    ProductFixture fixture;
    auto* peak = displayParameter(fixture, "Peak");
    struct Recorder : UIContainerDelegate
    {
        void onRightClickOnControl(std::vector<ControlParameter> p) override { reports.push_back(p); }
        std::vector<std::vector<ControlParameter>> reports;
    } recorder;
    TestFrame frame;
    PeakMeterContainer meter(peak, "peak");
    meter.delegate = &recorder;
    frame.hold(meter, {0, 0, 40, 120});
    frame.enableMouse();
    Mouse mouse(frame);
    mouse.click(*meter.view, {10.0f, 40.0f}, true);
    mouse.click(meter, {2.0f, 2.0f}, true);
    mouse.click(*meter.view, {10.0f, 40.0f});
    // Three clicks, two reports: the right click on the inner view arrives once, not again through
    // its parent, and the left click reports nothing.
    ASSERT_EQ(recorder.reports.size(), 2u);
    EXPECT_EQ(recorder.reports[0].size(), 1u);
}

namespace
{
// Builds a meter as the product configures it, showing a fixed level. The value goes to the kernel
// after attach(), and the final update() carries it into the view, so the picture does not depend
// on a running engine.
std::unique_ptr<juce::Component> productMeter(ProductFixture& fixture, const std::string& name, float value)
{
    auto* parameter = displayParameter(fixture, name);
    auto meter = std::make_unique<PeakMeterContainer>(parameter, name);
    meter->attach(fixture.state());
    fixture.processor().kernel->setFeedback(static_cast<unsigned long>(parameter->index), value);
    if (name == "LfoMeter")
    {
        meter->setIsDecibel(false);
        meter->setIsSymmetric(true);
        meter->setMainColor(Varnik::mauve);
    }
    meter->setIsUp(true);
    // The product shows its meters without titles.
    meter->setDisplayTitle(false);
    meter->update();
    return meter;
}

// The constant exists for its initialiser, which registers the entry during static initialisation.
// A level of 80 fills 62.5 % of the bar.
[[maybe_unused]] const bool peakEntry = ControlsSheet::add({"Peak meter", 24.0f, 80.0f, [](ProductFixture& fixture) {
    return productMeter(fixture, "Peak", 80.0f);
}});
// 0.6 on the symmetric meter fills from 0.5 - 0.3 = 0.2 of the height down to the centre.
[[maybe_unused]] const bool lfoEntry = ControlsSheet::add({"Peak meter LFO", 24.0f, 80.0f, [](ProductFixture& fixture) {
    return productMeter(fixture, "LfoMeter", 0.6f);
}});
} // namespace
