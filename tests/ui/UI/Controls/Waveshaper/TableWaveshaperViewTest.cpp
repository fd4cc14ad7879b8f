/*
 * Tests the table waveshaper display on two levels: TableWaveshaperWindow alone, and the container
 * that adds sliders, a symmetry switch and a 2D/3D toggle. The window reads its tables, count,
 * flags and values through pointers to data that its owner keeps. Control runs in a cycle:
 * update() compares that data with what was last drawn and empties the paths that are out of date,
 * and painting builds them again. The tests therefore alternate the two and look at which paths
 * are empty. Two filled controls are registered for the controls sheet at the end.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../Curve/LibraryTestHost.h"
#include "../Wavetable/TableDisplayTestSupport.h"
#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Processors/PluginProcessor.h"
#include "UI/Controls/Waveshaper/TableWaveshaperViewContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Plays the owner of a window: the window holds raw pointers into this struct. It is declared last
// so that it is destroyed before the data it points to.
struct TablesFixture
{
    TablesFixture(std::vector<float> data, int tables) : data(std::move(data)), count(tables)
    {
        window.setSize(400, 200);
        // Needs this->, because the constructor parameter of the same name has already been moved
        // from and is empty.
        window.tables = this->data.data();
        window.tableCountSource = &count;
        window.tablesChanged = &changed;
        window.redrawRequest = &redraw;
        window.positionSource = &position;
        window.valueSource = &value;
        // Runs with changed still true and after every pointer is set, so the window takes in the
        // table count before a test looks at it.
        window.update();
    }

    void build()
    {
        // Painting is what fills the paths. Tests call build() before a change, since a path that
        // was empty all along would prove nothing about update().
        paint(window);
        ASSERT_FALSE(window.currentCurvePath.isEmpty());
    }

    std::vector<float> data;
    int count;
    bool changed = true;
    bool redraw = false;
    std::atomic<float> position{0.0f};
    std::atomic<float> value{0.0f};
    TableWaveshaperWindow window;
};
} // namespace

TEST(TableWaveshaperWindow, StartsFlatWithTwoTables)
{
    // No data source is connected here, so these are the values a window shows before its owner
    // calls in.
    TableWaveshaperWindow window;
    EXPECT_FALSE(window.stackedView);
    EXPECT_EQ(window.pointsPerTable, 400u);
    EXPECT_EQ(window.maxDrawnTables, 5u);
    EXPECT_EQ(window.tableCount, 2u);
    EXPECT_EQ(window.drawnTables, 2u);
}

// Seven tables: five in the stack, at positions 0, 0.25 ... 1, interpolated from the seven.
TEST(TableWaveshaperWindow, StackOfSevenTablesDrawsFive)
{
    std::vector<float> values;
    for (int i = 0; i < 7; ++i)
        values.push_back(static_cast<float>(i) / 6.0f);
    // Each table is constant at i / 6, so its value equals its relative position in the set. Stack
    // position 0.25 falls at table 0.25 x 6 = 1.5, halfway between 1/6 and 2/6, which is again
    // 0.25. That is why the loop below can use t as the expected value.
    TablesFixture f(constantFrames(values), 7);
    f.window.setVisualisationMode(true);
    f.window.update();
    EXPECT_EQ(f.window.drawnTables, 5u);
    paint(f.window);
    const auto parts = subPaths(f.window.tablesPath);
    ASSERT_EQ(parts.size(), 5u);
    for (std::size_t k = 0; k < parts.size(); ++k)
    {
        // Depth runs against the position: the first table has depth 1, the last depth 0.
        const float t = 0.25f * static_cast<float>(k);
        // Asserted before the first point is read. The count matches pointsPerTable.
        ASSERT_EQ(parts[k].size(), 400u);
        EXPECT_NEAR(parts[k][0].y, stackedY(t, 1.0f - t, 5.0f) * 200.0f, 1e-3f) << k;
    }

    // One table: a stack of one at depth 0.5.
    TablesFixture one(constantFrames({0.4f}), 1);
    one.window.setVisualisationMode(true);
    one.window.update();
    EXPECT_EQ(one.window.drawnTables, 1u);
    juce::Path current;
    // The position 0.7 has nothing to blend between, so the curve is the single table's 0.4.
    one.window.addCurrentWaveToPath(0.7f, current);
    EXPECT_NEAR(subPaths(current)[0][10].y, stackedY(0.4f, 0.5f, 1.0f) * 200.0f, 1e-3f);
}

// A changed value redraws the tables and the curve (and takes a pending redraw along); a
// changed position only the curve; the owner's redraw flag alone redraws both and is cleared.
TEST(TableWaveshaperWindow, TickRedrawsWhatChanged)
{
    TablesFixture f(sineFrames(3), 3);
    f.window.setVisualisationMode(true);
    f.window.update();
    f.build();
    // An idle tick: nothing has changed since the paint, so the stack must survive.
    f.window.update();
    EXPECT_FALSE(f.window.tablesPath.isEmpty());

    // The stack does not depend on the position, so only the current curve is dropped.
    f.position = 0.5f;
    f.window.update();
    EXPECT_FALSE(f.window.tablesPath.isEmpty());
    EXPECT_TRUE(f.window.currentCurvePath.isEmpty());

    f.build();
    f.value = 12.0f;
    // Set together with the value to show that one tick serves both. A flag left standing would
    // cause a second, needless redraw on the next tick.
    f.redraw = true;
    f.window.update();
    EXPECT_TRUE(f.window.tablesPath.isEmpty());
    EXPECT_TRUE(f.window.currentCurvePath.isEmpty());
    EXPECT_FLOAT_EQ(f.window.lastValue, 12.0f);
    EXPECT_FALSE(f.redraw);

    f.build();
    f.redraw = true;
    f.window.update();
    EXPECT_TRUE(f.window.tablesPath.isEmpty());
    EXPECT_TRUE(f.window.currentCurvePath.isEmpty());
    EXPECT_FALSE(f.redraw);
}

// Flat: the grey grid (centre cross and quarter lines) and the white curve; stacked: no grid.
TEST(TableWaveshaperWindow, PaintsGridAndCurve)
{
    // A constant 0.9 puts the curve near the top edge, clear of all the strips where the grid is
    // sampled.
    TablesFixture f(constantFrames({0.9f, 0.9f}), 2);
    TestFrame frame;
    frame.hold(f.window, {0, 0, 400, 200});
    auto image = paint(f.window);
    // Thin grey lines: drawn where the grid lies, nothing between.
    for (const int x : {100, 200, 300})
        EXPECT_GT(coverage(image, {x - 1, 160, 2, 30}), 0.5f) << x;
    // Column 60 lies between the left edge and the first grid line at 100.
    EXPECT_EQ(coverage(image, {60, 160, 2, 30}), 0.0f);
    for (const int y : {50, 100, 150})
        EXPECT_GT(coverage(image, {20, y - 1, 60, 2}), 0.5f) << y;
    EXPECT_EQ(coverage(image, {20, 70, 60, 2}), 0.0f);
    const auto gridPixel = image.getPixelAt(100, 175);
    EXPECT_EQ(gridPixel.getRed(), gridPixel.getGreen());
    EXPECT_EQ(gridPixel.getGreen(), gridPixel.getBlue());
    // Half the height is the zero line and 0.45 of the height one unit: (0.5 - 0.405) x 200 = 19.
    // The patch is three rows high, so a rounding of one row does no harm.
    const int curve = static_cast<int>((0.5f - 0.45f * 0.9f) * 200.0f);
    EXPECT_GT(shareOf(image, {120, curve - 1, 60, 3}, juce::Colours::white, 60), 0.3f);

    f.window.setVisualisationMode(true);
    f.window.update();
    image = paint(f.window);
    // The strip where the grid line at x = 100 was found in the flat view.
    EXPECT_EQ(coverage(image, {99, 160, 2, 30}), 0.0f);
}

namespace
{
// Container with position, morph and symmetry parameters from a LibraryTestHost. The host is
// declared first because the control keeps pointers into it.
class TableWaveshaperContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.hold(control, {0, 0, 400, 220});
        control.attach(host.state);
        control.delegate = &delegate;
        frame.enableMouse();
    }

    LibraryTestHost host;
    TestFrame frame;
    TableWaveshaperViewContainer control{&host.position, &host.morph, &host.symmetry, "Shaper"};
    RecordingDelegate delegate;
    Mouse mouse{frame};
};
} // namespace

TEST_F(TableWaveshaperContainerTest, ConstructionLayoutAndSwitch)
{
    EXPECT_FALSE(control.toggle->getToggleState());
    EXPECT_FALSE(control.displayTitle);
    auto& s = *control.symmetrySwitch;
    EXPECT_FALSE(s.displayTitle);
    EXPECT_EQ(s.getTitle(), "JOUJ");
    EXPECT_EQ(s.buttonLook.onText, "Asym");
    EXPECT_EQ(s.buttonLook.offText, "Sym");

    const float l = control.getLeftMargin(), t = control.getTopMargin();
    // No title band is taken off the height, since the title is not displayed.
    const float iw = 400.0f - 2.0f * l, ih = 220.0f - 2.0f * t;
    // Both strips are fractions of the inner width, the lower one included: cw is the column of
    // the vertical slider, rh the row left free below the window.
    const float cw = 0.06f * iw, rh = 0.05f * iw;
    EXPECT_EQ(control.window->getBounds(),
              juce::Rectangle<int>(static_cast<int>(l), static_cast<int>(t), static_cast<int>(iw - cw),
                                   static_cast<int>(ih - rh)));
    EXPECT_EQ(control.verticalSlider->getWidth(), static_cast<int>(cw));
    // The switch's x comes from the inner height, not the width, and no margin is added to either
    // coordinate.
    EXPECT_EQ(s.getBounds(), juce::Rectangle<int>(static_cast<int>(0.04f * ih), static_cast<int>(0.05f * ih),
                                                  static_cast<int>(0.08f * iw), static_cast<int>(0.12f * ih)));

    // The switch is attached: a click turns the symmetry parameter on.
    mouse.click(*s.button, s.button->getLocalBounds().getCentre().toFloat());
    EXPECT_FLOAT_EQ(host.plain("Symmetry"), 1.0f);
    control.update();
    EXPECT_TRUE(s.button->getToggleState());
}

TEST_F(TableWaveshaperContainerTest, DataSetterAndDragging)
{
    auto tables = sineFrames(4);
    int count = 4;
    bool changed = false;
    bool stacked = true;
    bool redraw = false;
    // Passes addresses, so the locals above have to stay alive while the control is updated. The
    // stacked flag already reaches toggle and window in this call, before any update().
    control.setTableData(tables.data(), &count, &changed, &stacked, &redraw);
    auto& w = *control.window;
    EXPECT_EQ(w.redrawRequest, &redraw);
    EXPECT_TRUE(control.toggle->getToggleState());
    EXPECT_TRUE(w.stackedView);
    control.update();
    EXPECT_EQ(w.tableCount, 4u);
    // Four tables are below the limit of five, so each is drawn as it is.
    EXPECT_EQ(w.drawnTables, 4u);

    GestureRecorder vertical(host.parameter("Position"));
    // A press sets absolute values from its place: the top edge is position 100, the left edge
    // morph -100. The drag to the opposite corner gives 0 and 100.
    mouse.press(w, {0.0f, 0.0f});
    EXPECT_FLOAT_EQ(host.plain("Position"), 100.0f);
    EXPECT_FLOAT_EQ(host.plain("Morph"), -100.0f);
    mouse.drag(w, {static_cast<float>(w.getWidth()), static_cast<float>(w.getHeight())});
    mouse.release(w, {static_cast<float>(w.getWidth()), static_cast<float>(w.getHeight())});
    EXPECT_FLOAT_EQ(host.plain("Position"), 0.0f);
    EXPECT_FLOAT_EQ(host.plain("Morph"), 100.0f);
    EXPECT_EQ(vertical.begins, 1);
    EXPECT_EQ(vertical.ends, 1);
    // Two parameters moved, yet press, drag and release together make one undo step.
    EXPECT_EQ(undoSteps(host.undoManager), 1);

    // The toggle writes back through the owner's pointers: the flag becomes false and the tables
    // are marked as changed.
    mouse.click(*control.toggle, control.toggle->getLocalBounds().getCentre().toFloat());
    EXPECT_FALSE(stacked);
    EXPECT_FALSE(w.stackedView);
    EXPECT_TRUE(changed);
}

TEST_F(TableWaveshaperContainerTest, MainColourReachesEveryPart)
{
    control.setMainColor(Varnik::green);
    EXPECT_EQ(control.window->colour, Varnik::green);
    EXPECT_EQ(control.look.mainColor, Varnik::green);
    EXPECT_EQ(control.symmetrySwitch->getMainColor(), Varnik::green);
    EXPECT_EQ(control.verticalSlider->getLook().mainColor, Varnik::green);
    EXPECT_EQ(control.horizontalSlider->getLook().mainColor, Varnik::green);
    // The toggle has no colour of its own to check; it uses the container's look, whose colour is
    // tested above.
    EXPECT_EQ(&control.toggle->getLookAndFeel(), &control.look);
}

namespace
{
// Keeps the tables and flags next to the control that points to them, with the control last so
// that it goes first. The control must exist before the holder gets a size, because resized() uses
// it unchecked.
struct TablesWithData : juce::Component
{
    void resized() override { control->setBounds(getLocalBounds()); }
    std::vector<float> tables;
    int count = 0;
    bool changed = true;
    bool stacked = false;
    bool redraw = false;
    std::unique_ptr<TableWaveshaperViewContainer> control;
};

// Transfer curves from straight to strongly bent.
std::vector<float> shaperTables(int n)
{
    std::vector<float> tables;
    for (int t = 0; t < n; ++t)
        for (int i = 0; i < 400; ++i)
        {
            const float x = 2.0f * static_cast<float>(i) / 399.0f - 1.0f;
            // Bend from 1 to 5 across the set: six tables give 1, 1.8, 2.6, 3.4, 4.2 and 5. At
            // least two tables are needed, since n - 1 is the divisor. Dividing by tanh(k) makes
            // every curve end at -1 and 1.
            const float k = 1.0f + 4.0f * static_cast<float>(t) / static_cast<float>(n - 1);
            tables.push_back(std::tanh(k * x) / std::tanh(k));
        }
    return tables;
}

std::unique_ptr<juce::Component> makeShaper(ProductFixture& fixture, bool stacked)
{
    auto holder = std::make_unique<TablesWithData>();
    holder->control = std::make_unique<TableWaveshaperViewContainer>(
        fixture.parameter("Osc2Waveform"), fixture.parameter("FmWaveform"), fixture.parameter("Retrigger"),
        "Shaper");
    holder->addAndMakeVisible(*holder->control);
    holder->control->attach(fixture.state());
    holder->control->setMainColor(Varnik::orange);
    holder->tables = shaperTables(6);
    holder->count = 6;
    holder->stacked = stacked;
    // The vector must have its final size by now; growing it later could move the samples away
    // from the pointer passed here.
    holder->control->setTableData(holder->tables.data(), &holder->count, &holder->changed, &holder->stacked,
                                  &holder->redraw);
    // Written before update(), so that the value is in place when the control is brought up to
    // date.
    fixture.processor().kernel->setFeedback(static_cast<unsigned long>(fixture.parameter("Osc2Waveform")->index),
                                            0.6f);
    holder->control->update();
    return holder;
}
} // namespace

// The same control twice, flat here and stacked below, differing only in the flag passed to
// makeShaper().
[[maybe_unused]] static const bool tableShaperFlatSheet = ControlsSheet::add(
    {"table waveshaper 2D", 150.0f, 100.0f, [](ProductFixture& f) { return makeShaper(f, false); },
     "library-controls"});
[[maybe_unused]] static const bool tableShaperStackSheet = ControlsSheet::add(
    {"table waveshaper 3D", 150.0f, 100.0f, [](ProductFixture& f) { return makeShaper(f, true); },
     "library-controls"});
