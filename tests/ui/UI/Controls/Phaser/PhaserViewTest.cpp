#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../Compressor/DynamicsTestHost.h"
#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/Phaser/PhaserViewContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Columns of `row` whose pixel is noticeably coloured (not black, not grey).
std::vector<int> colouredColumns(const juce::Image& image, int row)
{
    std::vector<int> columns;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt(x, row).getSaturation() > 0.3f && image.getPixelAt(x, row).getAlpha() > 40)
            columns.push_back(x);
    return columns;
}
} // namespace

TEST(PhaserViewContainer, NotchPositions)
{
    // One notch sits at its centre: note 69 at 0.448 of the width.
    EXPECT_FLOAT_EQ(PhaserViewContainer::notchNote(0, 1, 69.0f, 24.0f), 69.0f);
    EXPECT_NEAR(PhaserViewContainer::notePosition(69.0f), 0.448f, 1e-6f);
    // Three notches with spread 24: about +1.05, 0 and -1.05 semitones; spread 49 ten times closer.
    const float offset = 1.3f * std::atanh(2.0f / 3.0f);
    EXPECT_NEAR(offset, 1.05f, 0.01f);
    for (const auto& [spread, scale] : std::vector<std::pair<float, float>>{{24.0f, 1.0f}, {49.0f, 0.1f}})
    {
        SCOPED_TRACE(spread);
        EXPECT_NEAR(PhaserViewContainer::notchNote(0, 3, 60.0f, spread), 60.0f + offset * scale, 1e-4f);
        EXPECT_NEAR(PhaserViewContainer::notchNote(1, 3, 60.0f, spread), 60.0f, 1e-5f);
        EXPECT_NEAR(PhaserViewContainer::notchNote(2, 3, 60.0f, spread), 60.0f - offset * scale, 1e-4f);
    }
    // Note scale, both ways.
    EXPECT_NEAR(PhaserViewContainer::noteOfFrequency(440.0f), 69.0f, 1e-3f);
    EXPECT_EQ(PhaserViewContainer::noteOfFrequency(0.0f), -1500.0f);
    EXPECT_EQ(PhaserViewContainer::frequencyOfNote(-1500.0f), 0.0f);
    EXPECT_NEAR(PhaserViewContainer::frequencyOfNote(81.0f), 880.0f, 0.05f);
    EXPECT_TRUE(std::isfinite(PhaserViewContainer::frequencyOfNote(5000.0f)));
}

TEST(PhaserViewContainer, SettersStoreTheOwnersValues)
{
    PhaserViewContainer control(nullptr, nullptr, "phaser");
    EXPECT_FALSE(control.alwaysUpdate);
    for (const auto& [feedback, width] :
         std::vector<std::pair<float, float>>{{0.0f, 3.0f}, {-50.0f, 4.0f}, {50.0f, 4.0f}, {100.0f, 5.0f}, {-100.0f, 5.0f}})
    {
        control.setFeedback(feedback);
        EXPECT_FLOAT_EQ(control.notchWidth, width) << feedback;
    }
    control.setDepth(25.0f);
    EXPECT_FLOAT_EQ(control.depth, 0.25f);
    control.setNotchesCount(4);
    EXPECT_EQ(control.notchesCount, 4);
}

// The lens frame, the grid and two rows of notches in the rainbow; notches outside the width
// are skipped; resizing rebuilds the frame at the next paint.
TEST(PhaserViewContainer, PaintsFrameGridAndNotches)
{
    TestFrame frame;
    PhaserViewContainer control(nullptr, nullptr, "phaser");
    frame.hold(control, {0, 0, 500, 200});
    std::atomic<float> centres[2] = {{69.0f}, {200.0f}};
    std::atomic<float> spreads[2] = {{24.0f}, {24.0f}};

    // No notches before the owner gives values.
    auto image = paint(control);
    EXPECT_TRUE(colouredColumns(image, 60).empty());

    control.setValues(centres, spreads);
    image = paint(control);
    // Row 0: one notch 0.88% of the width wide at 0.448 of it, in the gradient's blue-green.
    const auto top = colouredColumns(image, 60);
    ASSERT_FALSE(top.empty());
    EXPECT_NEAR(0.5f * static_cast<float>(top.front() + top.back()), 0.448f * 500.0f, 1.5f);
    EXPECT_LE(top.back() - top.front() + 1, 6);
    // Row 1's centre lies beyond the right edge: nothing in the lower half.
    EXPECT_TRUE(colouredColumns(image, 140).empty());

    // The 1000 Hz line (bright) and the 900 Hz line (faint) in the lower half.
    const float x1000 = 500.0f * (12.0f * std::log2(1000.0f / 440.0f) + 56.0f) / 125.0f;
    EXPECT_NEAR(x1000 / 500.0f, 0.562f, 0.001f);
    const auto bright = image.getPixelAt(static_cast<int>(x1000), 160);
    const auto faint = image.getPixelAt(static_cast<int>(500.0f * (12.0f * std::log2(900.0f / 440.0f) + 56.0f) / 125.0f), 160);
    EXPECT_GT(bright.getAlpha(), 2 * faint.getAlpha());
    EXPECT_GT(faint.getAlpha(), 0);
    // Outside the lens (the top corners bow in at the middle) nothing is drawn.
    EXPECT_EQ(image.getPixelAt(250, 30).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(250, 100).getAlpha(), 0);

    // Depth fades the notches.
    control.setDepth(20.0f);
    image = paint(control);
    const auto faded = image.getPixelAt(static_cast<int>(0.448f * 500.0f), 60);
    EXPECT_LT(faded.getAlpha(), 100);

    ASSERT_FALSE(control.borderPath.isEmpty());
    control.setSize(300, 120);
    EXPECT_TRUE(control.borderPath.isEmpty());
    paint(control);
    EXPECT_EQ(control.borderPath.getBounds().getRight(), 299.0f);
    EXPECT_EQ(control.borderPath.getBounds().getBottom(), 119.0f);
}

class PhaserDragTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        control.delegate = &delegate;
        frame.hold(control, {0, 0, 254, 100});
        control.attach(host.state());
        frame.enableMouse();
    }

    DynamicsTestHost host;
    TestFrame frame;
    PhaserViewContainer control{host.parameter("PhaserDepth"), host.parameter("PhaserFrequency"), "phaser"};
    RecordingDelegate delegate;
    Mouse mouse{frame};
};

// 127 semitones over the full width: 24 pixels of 254 are an octave; vertical moves count for
// nothing; the whole press is one undo step and one gesture.
TEST_F(PhaserDragTest, HorizontalDragMovesTheFrequency)
{
    GestureRecorder frequency(host.host("PhaserFrequency"));
    mouse.press(control, {100.0f, 50.0f});
    mouse.drag(control, {124.0f, 90.0f});
    EXPECT_NEAR(host.plain("PhaserFrequency"), 880.0f, 0.1f);
    mouse.drag(control, {76.0f, 10.0f});
    mouse.release(control, {76.0f, 10.0f});
    EXPECT_NEAR(host.plain("PhaserFrequency"), 220.0f, 0.05f);
    EXPECT_EQ(frequency.begins, 1);
    EXPECT_EQ(frequency.ends, 1);
    EXPECT_EQ(frequency.valuesOutsideGestures, 0);
    EXPECT_EQ(undoSteps(host.undoManager()), 1);
    host.undoManager().undo();
    EXPECT_FLOAT_EQ(host.plain("PhaserFrequency"), 440.0f);

    // The full width to the right aims far above the range: limited to its maximum. The drag
    // also starts on the title.
    mouse.press(control, {0.0f, 2.0f});
    mouse.drag(control, {254.0f, 2.0f});
    mouse.release(control, {254.0f, 2.0f});
    EXPECT_FLOAT_EQ(host.plain("PhaserFrequency"), 20000.0f);
}

TEST_F(PhaserDragTest, RightClickReportsNothingAndMovesNothing)
{
    mouse.press(control, {100.0f, 50.0f}, true);
    mouse.drag(control, {200.0f, 50.0f});
    mouse.release(control, {200.0f, 50.0f});
    EXPECT_TRUE(delegate.reports.empty());
    EXPECT_FLOAT_EQ(host.plain("PhaserFrequency"), 440.0f);
    EXPECT_FALSE(host.undoManager().canUndo());
}

namespace
{
// Live values for the sheet, alive as long as the program.
std::atomic<float> sheetCentres[2] = {{70.0f}, {86.0f}};
std::atomic<float> sheetSpreads[2] = {{4.0f}, {10.0f}};
} // namespace

static const bool phaserSheet = ControlsSheet::add(
    {"phaser", 120.0f, 50.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         auto host = std::make_unique<DynamicsTestHost>(false);
         auto control = std::make_unique<PhaserViewContainer>(host->parameter("PhaserDepth"),
                                                              host->parameter("PhaserFrequency"), "Phaser");
         control->attach(host->state());
         control->setNotchesCount(6);
         control->setFeedback(40.0f);
         control->setDepth(90.0f);
         control->setValues(sheetCentres, sheetSpreads);
         return std::make_unique<HostedControl>(std::move(host), std::move(control));
     },
     "library-controls"});
