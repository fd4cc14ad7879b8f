#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../Curve/LibraryTestHost.h"
#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Processors/PluginProcessor.h"
#include "TableDisplayTestSupport.h"
#include "UI/Controls/Wavetable/WavetableViewContainer.h"

using namespace quarzel::ui_test;

namespace
{
// A window of 400 x 200 over the owner's table.
struct WindowFixture
{
    explicit WindowFixture(std::vector<float> data, int frames) : table(std::move(data)), count(frames)
    {
        window.setSize(400, 200);
        window.tableData = table.data();
        window.framesCountSource = &count;
        window.dataChanged = &changed;
        window.positionSource = &position;
        window.secondSource = &second;
        window.update();
    }

    std::vector<float> table;
    int count;
    bool changed = true;
    std::atomic<float> position{0.0f};
    std::atomic<float> second{0.0f};
    WavetableWindow window;
};
} // namespace

// Where frames land: interpolated between stored frames, in depth by position, flat or stacked.
TEST(WavetableWindow, FrameOutlinesInDepthAndFlat)
{
    struct Case
    {
        std::vector<float> frames;
        float position;
        bool stacked;
        float expectedY; // share of the height
    };
    const Case cases[] = {
        // One frame: the middle of the depth range, in a stack of one.
        {{0.5f}, 0.0f, true, stackedY(0.5f, 0.5f, 1.0f)},
        {{0.5f}, 1.0f, true, stackedY(0.5f, 0.5f, 1.0f)},
        // Two frames at 0.5: their average, half way back.
        {{0.0f, 1.0f}, 0.5f, true, stackedY(0.5f, 0.5f, 2.0f)},
        {{0.0f, 1.0f}, 0.5f, false, 0.5f - 0.45f * 0.5f},
        {{0.0f, 1.0f}, 0.0f, true, stackedY(0.0f, 1.0f, 2.0f)},
        {{0.0f, 1.0f}, 1.0f, true, stackedY(1.0f, 0.0f, 2.0f)},
        // Ten frames: six are drawn, so the stack is six deep.
        {{0.f, .1f, .2f, .3f, .4f, .5f, .6f, .7f, .8f, .9f}, 0.2f, true, stackedY(0.18f, 0.8f, 6.0f)},
        // A live position outside 0..1 reads the nearest end frame.
        {{0.0f, 1.0f}, -3.0f, false, 0.5f},
        {{0.0f, 1.0f}, 7.0f, false, 0.05f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frames.size() << " frames at " << c.position);
        WindowFixture f(constantFrames(c.frames), static_cast<int>(c.frames.size()));
        f.window.setVisualisationMode(c.stacked);
        f.window.update();
        juce::Path path;
        f.window.addWaveToPath(c.position, path);
        const auto parts = subPaths(path);
        ASSERT_EQ(parts.size(), 1u);
        ASSERT_EQ(parts[0].size(), 400u);
        EXPECT_FLOAT_EQ(parts[0].front().x, 0.0f);
        EXPECT_FLOAT_EQ(parts[0].back().x, 399.0f); // 399/400 of the width
        for (const auto& p : parts[0])
            EXPECT_NEAR(p.y, c.expectedY * 200.0f, 1e-3f);
    }
}

// The stack of ten frames: six at positions 0, 0.2 ... 1; one frame: a single outline.
TEST(WavetableWindow, StackDrawsAtMostSixFrames)
{
    std::vector<float> values;
    for (int i = 0; i < 10; ++i)
        values.push_back(static_cast<float>(i) / 9.0f);
    WindowFixture f(constantFrames(values), 10);
    EXPECT_EQ(f.window.framesCount, 10u);
    EXPECT_EQ(f.window.framesDrawn, 6u);
    paint(f.window);
    const auto parts = subPaths(f.window.stackPath);
    ASSERT_EQ(parts.size(), 6u);
    for (std::size_t k = 0; k < parts.size(); ++k)
    {
        const float position = static_cast<float>(k) / 5.0f;
        EXPECT_NEAR(parts[k][0].y, stackedY(position, 1.0f - position, 6.0f) * 200.0f, 1e-3f) << k;
    }

    WindowFixture one(constantFrames({0.25f}), 1);
    paint(one.window);
    EXPECT_EQ(subPaths(one.window.stackPath).size(), 1u);
}

// Frame counts below 1 from the owner are read as 1.
TEST(WavetableWindow, OwnerFrameCountsAreKeptAtOneAtLeast)
{
    for (const int count : {0, -5, 1})
    {
        WindowFixture f(constantFrames({0.5f}), count);
        EXPECT_EQ(f.window.framesCount, 1u) << count;
        EXPECT_EQ(f.window.framesDrawn, 1u) << count;
        EXPECT_FALSE(f.changed);
        const auto image = paint(f.window);
        EXPECT_GT(shareOf(image, {0, 40, 400, 50}, juce::Colours::white, 40), 0.0f);
    }
}

// A new position rebuilds only the current frame; a new second value or new data rebuild both;
// nothing new keeps both outlines.
TEST(WavetableWindow, TickRebuildsOnlyWhatChanged)
{
    WindowFixture f(sineFrames(4), 4);
    const auto build = [&f] {
        paint(f.window);
        ASSERT_FALSE(f.window.stackPath.isEmpty());
        ASSERT_FALSE(f.window.currentPath.isEmpty());
    };
    build();
    f.window.update();
    EXPECT_FALSE(f.window.stackPath.isEmpty());
    EXPECT_FALSE(f.window.currentPath.isEmpty());

    f.position = 0.6f;
    f.window.update();
    EXPECT_FLOAT_EQ(f.window.lastPosition, 0.6f);
    EXPECT_FALSE(f.window.stackPath.isEmpty());
    EXPECT_TRUE(f.window.currentPath.isEmpty());

    build();
    f.second = 0.3f;
    f.window.update();
    EXPECT_TRUE(f.window.stackPath.isEmpty());
    EXPECT_TRUE(f.window.currentPath.isEmpty());

    build();
    f.count = 2;
    f.changed = true;
    f.window.update();
    EXPECT_FALSE(f.changed);
    EXPECT_EQ(f.window.framesCount, 2u);
    EXPECT_TRUE(f.window.stackPath.isEmpty());
}

// Until the owner gives its table the tick changes nothing, whatever its flags say.
TEST(WavetableWindow, NothingHappensBeforeTheData)
{
    WavetableWindow window;
    bool changed = true;
    int count = 9;
    std::atomic<float> position{0.7f};
    window.dataChanged = &changed;
    window.framesCountSource = &count;
    window.positionSource = &position;
    window.update();
    EXPECT_TRUE(changed);
    EXPECT_EQ(window.framesCount, 2u);
    EXPECT_FLOAT_EQ(window.lastPosition, 0.0f);
    window.setSize(100, 50);
    const auto image = paint(window);
    EXPECT_EQ(coverage(image, {5, 5, 90, 40}), 0.0f);
}

// 3D: the stack in the main colour and the current frame in white; 2D: the current frame only,
// centred at half height.
TEST(WavetableWindow, PaintsTheStackAndTheCurrentFrame)
{
    WindowFixture f(constantFrames({-0.5f, 0.0f, 0.5f}), 3);
    TestFrame frame;
    frame.hold(f.window, {0, 0, 400, 200});
    f.window.mainColour = Varnik::orange;
    f.position = 0.5f;
    f.window.update();
    auto image = paint(f.window);
    // The frame at 0.5 (value 0) in white, the frame at 0 (value -0.5, in front) in orange.
    const int current = static_cast<int>(stackedY(0.0f, 0.5f, 3.0f) * 200.0f);
    const int front = static_cast<int>(stackedY(-0.5f, 1.0f, 3.0f) * 200.0f);
    EXPECT_GT(shareOf(image, {50, current - 1, 300, 3}, juce::Colours::white, 60), 0.3f);
    EXPECT_GT(shareOf(image, {50, front - 1, 300, 3}, Varnik::orange, 60), 0.3f);

    f.window.setVisualisationMode(false);
    f.window.update();
    image = paint(f.window);
    EXPECT_GT(shareOf(image, {50, 99, 300, 3}, juce::Colours::white, 60), 0.3f);
    EXPECT_EQ(shareOf(image, {50, front - 1, 300, 3}, Varnik::orange, 60), 0.0f);
}

namespace
{
class WavetableContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.hold(control, {0, 0, 300, 200});
        control.attach(host.state);
        control.delegate = &delegate;
        frame.enableMouse();
    }

    WavetableWindow& window() { return *control.window; }

    LibraryTestHost host;
    TestFrame frame;
    WavetableViewContainer control{&host.position, &host.morph, "Table"};
    RecordingDelegate delegate;
    Mouse mouse{frame};
};
} // namespace

TEST_F(WavetableContainerTest, ConstructionAndAttach)
{
    EXPECT_TRUE(control.alwaysUpdate);
    EXPECT_FALSE(control.displayTitle);
    EXPECT_FALSE(control.verticalSlider->displayTitle);
    EXPECT_FALSE(control.horizontalSlider->displayTitle);
    EXPECT_TRUE(control.toggle->getToggleState());
    EXPECT_EQ(control.look.onText, "3D");
    EXPECT_EQ(control.look.offText, "2D");
    EXPECT_EQ(window().treeState, &host.state);
    EXPECT_EQ(window().verticalParameter, &host.parameter("Position"));
    EXPECT_EQ(window().horizontalParameter, &host.parameter("Morph"));
    // This host publishes no live values.
    EXPECT_EQ(window().positionSource, nullptr);
    EXPECT_EQ(window().secondSource, nullptr);
    EXPECT_NE(control.verticalSlider->sliderAttachment, nullptr);
    EXPECT_NE(control.horizontalSlider->sliderAttachment, nullptr);
}

// The children in units of the inner width, at two editor heights.
TEST(WavetableViewContainer, Layout)
{
    for (const float height : {defaultEditorHeight, minimumEditorHeight})
    {
        SCOPED_TRACE(height);
        LibraryTestHost host;
        TestFrame frame(height);
        WavetableViewContainer control(&host.position, &host.morph, "Table");
        frame.hold(control, {0, 0, 310, 190});
        const float l = control.getLeftMargin(), t = control.getTopMargin();
        const float iw = 310.0f - 2.0f * l, ih = 190.0f - 2.0f * t;
        const float cw = 0.11f * iw, rh = 0.09f * iw;
        const auto box = [](float x, float y, float w, float h) {
            return juce::Rectangle<int>(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                                        static_cast<int>(h));
        };
        EXPECT_EQ(control.window->getBounds(), box(l, t, iw - cw, ih - rh));
        EXPECT_EQ(control.verticalSlider->getBounds(), box(l + iw - cw, t, cw, ih - rh));
        EXPECT_EQ(control.horizontalSlider->getBounds(), box(l, t + ih - rh + l, iw - cw, rh));
        EXPECT_EQ(control.toggle->getBounds(), box(l + iw - cw + 0.5f * l, t + ih - rh + l, cw - l, rh));
        EXPECT_EQ(control.horizontalSlider->getSlider().getSliderStyle(), juce::Slider::LinearHorizontal);
    }
}

// A press at the top left sets 100 and -100; dragging to the bottom right 0 and 100; the whole
// press is one undo step and one gesture per parameter.
TEST_F(WavetableContainerTest, DraggingSetsBothParameters)
{
    GestureRecorder vertical(host.parameter("Position")), horizontal(host.parameter("Morph"));
    auto& w = window();
    mouse.press(w, {0.0f, 0.0f});
    EXPECT_FLOAT_EQ(host.plain("Position"), 100.0f);
    EXPECT_FLOAT_EQ(host.plain("Morph"), -100.0f);
    const float ww = static_cast<float>(w.getWidth()), wh = static_cast<float>(w.getHeight());
    mouse.drag(w, {0.5f * ww, 0.25f * wh});
    EXPECT_NEAR(host.plain("Position"), 75.0f, 0.01f);
    EXPECT_NEAR(host.plain("Morph"), 0.0f, 0.01f);
    mouse.drag(w, {ww + 30.0f, wh + 30.0f});
    EXPECT_FLOAT_EQ(host.plain("Position"), 0.0f);
    EXPECT_FLOAT_EQ(host.plain("Morph"), 100.0f);
    mouse.release(w, {ww + 30.0f, wh + 30.0f});
    for (const auto* r : {&vertical, &horizontal})
    {
        EXPECT_EQ(r->begins, 1);
        EXPECT_EQ(r->ends, 1);
        EXPECT_EQ(r->valuesOutsideGestures, 0);
    }
    EXPECT_EQ(undoSteps(host.undoManager), 1);
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Position"), 50.0f);
    EXPECT_FLOAT_EQ(host.plain("Morph"), 0.0f);
}

// A right press and drag in the window change nothing and report nothing; a right click on the
// container's own area reports both parameters once; one on a slider is not the container's.
TEST_F(WavetableContainerTest, RightClicks)
{
    auto& w = window();
    mouse.press(w, {10.0f, 10.0f}, true);
    mouse.drag(w, {100.0f, 100.0f});
    mouse.release(w, {100.0f, 100.0f});
    EXPECT_FLOAT_EQ(host.plain("Position"), 50.0f);
    EXPECT_FLOAT_EQ(host.plain("Morph"), 0.0f);
    EXPECT_FALSE(host.undoManager.canUndo());
    EXPECT_TRUE(delegate.reports.empty());

    mouse.click(*control.verticalSlider, control.verticalSlider->getLocalBounds().getCentre().toFloat(), true);
    EXPECT_TRUE(delegate.reports.empty());
    EXPECT_FLOAT_EQ(host.plain("Position"), 50.0f);

    mouse.click(control, {1.0f, 1.0f}, true);
    ASSERT_EQ(delegate.reports.size(), 1u);
    ASSERT_EQ(delegate.reports[0].size(), 2u);
    EXPECT_EQ(delegate.reports[0][0].name, "POSITION");
    EXPECT_EQ(delegate.reports[0][0].parameter, &host.position);
    EXPECT_EQ(delegate.reports[0][1].name, "MORPH");
    EXPECT_EQ(delegate.reports[0][1].parameter, &host.morph);
}

// The toggle switches the window and, once the owner gave its flag, remembers the choice there;
// the owner's stored choice is shown when the data arrives.
TEST_F(WavetableContainerTest, ToggleAndTheOwnersModeFlag)
{
    auto& toggle = *control.toggle;
    mouse.click(toggle, toggle.getLocalBounds().getCentre().toFloat());
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_FALSE(window().is3D);

    // The owner remembers 3D: the toggle follows and switches the window back.
    auto table = sineFrames(3);
    int count = 3;
    bool changed = false;
    bool stacked = true;
    control.setWavetableData(table.data(), &count, &changed, &stacked);
    EXPECT_TRUE(toggle.getToggleState());
    EXPECT_TRUE(window().is3D);
    EXPECT_TRUE(changed);
    control.update();
    EXPECT_FALSE(changed);
    EXPECT_EQ(window().framesCount, 3u);

    mouse.click(toggle, toggle.getLocalBounds().getCentre().toFloat());
    EXPECT_FALSE(stacked);
    EXPECT_FALSE(window().is3D);
    // A right click on the toggle switches nothing.
    mouse.click(toggle, toggle.getLocalBounds().getCentre().toFloat(), true);
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_FALSE(stacked);
}

// With the product's kernel the window follows the published position of its first parameter.
TEST(WavetableViewContainer, FollowsTheEnginesLiveValues)
{
    ProductFixture fixture;
    auto* first = fixture.parameter("Osc2Waveform");
    auto* second = fixture.parameter("FmWaveform");
    WavetableViewContainer control(first, second, "Table");
    TestFrame frame;
    frame.hold(control, {0, 0, 300, 200});
    control.attach(fixture.state());
    auto& w = *control.window;
    ASSERT_NE(w.positionSource, nullptr);
    ASSERT_NE(w.secondSource, nullptr);
    EXPECT_EQ(w.positionSource, FeedbackCells::find(fixture.state(), *first).valuePointer());

    auto table = sineFrames(5);
    int count = 5;
    bool changed = true;
    control.setWavetableData(table.data(), &count, &changed, nullptr);
    control.update();
    paint(control);
    ASSERT_FALSE(w.currentPath.isEmpty());
    fixture.processor().kernel->setFeedback(static_cast<unsigned long>(first->index), 0.75f);
    control.update();
    EXPECT_FLOAT_EQ(w.lastPosition, 0.75f);
    EXPECT_TRUE(w.currentPath.isEmpty());
    EXPECT_FALSE(w.stackPath.isEmpty());
}

namespace
{
// A table display with the owner's data it needs, for the sheet.
template <typename Control>
struct TableDisplayWithData : juce::Component
{
    void resized() override { control->setBounds(getLocalBounds()); }
    std::vector<float> table;
    int count = 0;
    bool changed = true;
    bool stacked = false;
    bool redraw = false;
    std::unique_ptr<Control> control;
};
} // namespace

[[maybe_unused]] static const bool wavetableSheet = ControlsSheet::add(
    {"wavetable", 150.0f, 100.0f,
     [](ProductFixture& fixture) -> std::unique_ptr<juce::Component> {
         auto holder = std::make_unique<TableDisplayWithData<WavetableViewContainer>>();
         holder->control = std::make_unique<WavetableViewContainer>(fixture.parameter("Osc2Waveform"),
                                                                    fixture.parameter("FmWaveform"), "Table");
         holder->addAndMakeVisible(*holder->control);
         holder->control->attach(fixture.state());
         holder->control->setMainColor(Varnik::blue);
         holder->table = sineFrames(8);
         holder->count = 8;
         holder->stacked = true;
         holder->control->setWavetableData(holder->table.data(), &holder->count, &holder->changed,
                                           &holder->stacked);
         fixture.processor().kernel->setFeedback(
             static_cast<unsigned long>(fixture.parameter("Osc2Waveform")->index), 0.4f);
         holder->control->update();
         return holder;
     },
     "library-controls"});
