/*
 * Tests the formula-based waveshaper display: the curve shapes of WaveshaperWindow, and the
 * container that passes on values and turns drags into offset changes. The curve tests need no
 * painting: makeCurvePath() returns the path in pixels, and curveValues() turns it back into input
 * and output values that can be compared with each formula. The container tests attach to a
 * LibraryTestHost, then drag with a Mouse, count repaints or sample pixels. The window's range
 * sets the scale in both directions, so most expected positions are derived from it.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../Curve/LibraryTestHost.h"
#include "../Wavetable/TableDisplayTestSupport.h"
#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "UI/Controls/Waveshaper/WaveshaperViewContainer.h"

using namespace quarzel::ui_test;

namespace
{
using Algorithm = WaveshaperWindow::Algorithm;

// The curve's sampled points as (input, output) values of the plot, without the start and end
// points.
std::vector<juce::Point<float>> curveValues(const WaveshaperWindow& window)
{
    // An algorithm code outside the known ones gives an empty path and so an empty list; callers
    // check the size before they index.
    const auto parts = subPaths(window.makeCurvePath());
    std::vector<juce::Point<float>> values;
    if (parts.empty())
        return values;
    const float w = static_cast<float>(window.getWidth()), h = static_cast<float>(window.getHeight());
    const float r = window.range;
    // Written as i + 1 < size, because size - 1 on an unsigned zero would wrap round.
    for (std::size_t i = 1; i + 1 < parts[0].size(); ++i)
    {
        const auto p = parts[0][i];
        // Reverses the plot's mapping, in which the middle is 0 and the edges are -r and r. With
        // width 320 and range 1.6, x = 240 gives (240 - 160) x 3.2 / 320 = 0.8. The y term is
        // turned round because screen rows count downwards.
        values.push_back({(p.x - w / 2.0f) * 2.0f * r / w, (h / 2.0f - p.y) * 2.0f * r / h});
    }
    return values;
}

// The value at sample index i (-100..100) of a 201-sample curve.
juce::Point<float> at(const std::vector<juce::Point<float>>& values, int i)
{
    // Moves -100..100 to 0..200, so index 0 is sample 100, the input 0. The access is unchecked.
    return values[static_cast<std::size_t>(i + 100)];
}
} // namespace

// Each shape's output at chosen inputs, from its formula.
TEST(WaveshaperWindow, CurveShapes)
{
    struct Case
    {
        Algorithm algorithm;
        float drive;
        int index; // input = index * 1.6 / 100
        float expected;
    };
    const float x50 = 0.8f;
    // Index 50 is input 0.8, 25 is 0.4, and -80 is -1.28. The polynomial rows at 25 spell out the
    // Chebyshev polynomials with powers of 0.4, such as 2 x 0.16 - 1 = -0.68 for order 2. Beyond
    // an input of -1 they are held at 1 for even orders and -1 for odd ones. Soft clip is tried at
    // index 63, input 1.008, just past the point where it becomes flat. The negative rows show
    // which curves mirror their sign.
    const Case cases[] = {
        {WaveshaperWindow::hardClip, 1.0f, 50, x50},
        {WaveshaperWindow::hardClip, 1.0f, 90, 1.0f},
        {WaveshaperWindow::hardClip, 1.0f, -90, -1.0f},
        {WaveshaperWindow::softClip, 1.0f, 50, 1.5f * (x50 - x50 * x50 * x50 / 3.0f)},
        {WaveshaperWindow::softClip, 1.0f, 63, 1.0f},
        {WaveshaperWindow::softClip, 1.0f, -63, -1.0f},
        {WaveshaperWindow::hyperbolicTangent, 0.0f, 50, std::tanh(0.5f * x50) / std::tanh(0.5f)},
        {WaveshaperWindow::hyperbolicTangent, 0.5f, 100, std::tanh(5.5f * 1.6f) / std::tanh(5.5f)},
        {WaveshaperWindow::exponential, 0.2f, 50, 1.0f - std::exp(-2.5f * x50)},
        {WaveshaperWindow::exponential, 0.2f, -50, std::exp(-2.5f * x50) - 1.0f},
        {WaveshaperWindow::sinoidFold, 1.0f, 100, std::sin(1.6f * 3.1415927f * 0.5f)},
        {WaveshaperWindow::polynomialOrder2, 1.0f, 25, 2.0f * 0.16f - 1.0f},
        {WaveshaperWindow::polynomialOrder2, 1.0f, -80, 1.0f},
        {WaveshaperWindow::polynomialOrder3, 1.0f, 25, 4.0f * 0.064f - 1.2f},
        {WaveshaperWindow::polynomialOrder3, 1.0f, -80, -1.0f},
        {WaveshaperWindow::polynomialOrder4, 1.0f, 25, 8.0f * 0.0256f - 8.0f * 0.16f + 1.0f},
        {WaveshaperWindow::polynomialOrder4, 1.0f, -80, 1.0f},
        {WaveshaperWindow::polynomialOrder5, 1.0f, 25, 16.0f * 0.01024f - 20.0f * 0.064f + 2.0f},
        {WaveshaperWindow::polynomialOrder5, 1.0f, -80, -1.0f},
        {WaveshaperWindow::sigmoid, 0.0f, 50, x50},
        {WaveshaperWindow::sigmoid, 0.0f, -100, -1.6f},
        {WaveshaperWindow::sigmoid, 0.5f, 50, 1.49f * x50 / (1.0f - 0.49f + 0.98f * x50)},
        {WaveshaperWindow::power, 0.0f, 50, x50},
        {WaveshaperWindow::power, 1.0f, 50, std::pow(x50, 0.25f)},
        {WaveshaperWindow::power, 1.0f, -50, -std::pow(x50, 0.25f)},
        {WaveshaperWindow::asym1, 0.0f, 50, std::atan(x50) / std::atan(1.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "algorithm " << static_cast<int>(c.algorithm) << " drive " << c.drive
                                        << " index " << c.index);
        // A new window for every case, so neither drive nor algorithm carries over.
        WaveshaperWindow window;
        window.setSize(320, 320);
        window.algorithm = c.algorithm;
        window.drive = c.drive;
        const auto values = curveValues(window);
        // Asserted because at() would read past the end of a shorter list.
        ASSERT_EQ(values.size(), 201u);
        const auto p = at(values, c.index);
        // Confirms that the sample belongs to the intended input before its output is judged.
        EXPECT_NEAR(p.x, static_cast<float>(c.index) * 0.016f, 1e-4f);
        EXPECT_NEAR(p.y, c.expected, 1e-4f);
    }
}

// Every curve starts at the left edge at output -1 and ends at the right edge at output 1.
TEST(WaveshaperWindow, CurvesRunEdgeToEdge)
{
    for (int code = 0; code <= 11; ++code)
    {
        WaveshaperWindow window;
        window.setSize(200, 100);
        window.algorithm = static_cast<Algorithm>(code);
        const auto parts = subPaths(window.makeCurvePath());
        ASSERT_EQ(parts.size(), 1u) << code;
        // The end points are fixed and do not follow the formula: an even polynomial has output 1
        // on the left, yet its path still starts at -1.
        EXPECT_EQ(parts[0].front(), juce::Point<float>(0.0f, window.screenY(-1.0f))) << code;
        EXPECT_EQ(parts[0].back(), juce::Point<float>(200.0f, window.screenY(1.0f))) << code;
        // 201 samples plus the two end points that curveValues() leaves out.
        EXPECT_EQ(parts[0].size(), 203u) << code;
    }
    // One code on either side of the valid span and one far beyond it.
    for (const int code : {-1, 12, 40})
    {
        WaveshaperWindow window;
        window.setSize(200, 100);
        window.algorithm = static_cast<Algorithm>(code);
        EXPECT_TRUE(window.makeCurvePath().isEmpty()) << code;
    }
}

// The ripple rides on codes 0 to 9 only; the asymmetric curve bumps only from 0 to 0.33 r.
TEST(WaveshaperWindow, RippleAndAsymmetricBump)
{
    WaveshaperWindow window;
    window.setSize(320, 320);
    window.addedSineAmount = 1.0f;
    // A frequency of 0 does not switch the ripple off, as a factor of 0.1 remains: sin(0.4 pi) x
    // 0.3 is about 0.285, which lifts 0.8 to about 1.085.
    window.addedSineFrequency = 0.0f;
    const float y = 0.8f;
    const float ripple = std::sin(5.0f * 3.1415927f * y * 0.1f) * 0.3f;
    EXPECT_NEAR(at(curveValues(window), 50).y, y + ripple, 1e-4f);
    // The ripple amount is still 1 here. With drive 0 this curve is the identity, so any ripple
    // would show as a deviation from 0.8.
    window.algorithm = WaveshaperWindow::power;
    window.drive = 0.0f;
    EXPECT_NEAR(at(curveValues(window), 50).y, 0.8f, 1e-4f);

    window.algorithm = WaveshaperWindow::asym1;
    window.drive = 1.0f;
    const auto values = curveValues(window);
    // The curve at drive 1 without its bump, worked out in double so that the reference adds no
    // rounding of its own.
    const auto plain = [](double x) {
        const double g = 1.0 - 0.15 * (1.0 + std::atan(2.0 * x + 1.0) / std::atan(2.0));
        return std::atan(5.0 * x) / (1.1 * std::atan(5.0)) * g;
    };
    // Chosen around the limits of the bump: 33 is the last index that has it, 34 the first
    // without.
    for (const int i : {-50, 0, 20, 33, 34, 80})
    {
        const double x = i * 0.016;
        // The cosine has a period of a third of the range. At index 20 the bump is about 0.47; at
        // 33 it has sunk to about 0.0005, still five times the tolerance, so a bump that ended one
        // sample early would be noticed.
        const double bump = i >= 0 && i <= 33 ? 0.26 * (1.0 - std::cos(6.0 * juce::MathConstants<double>::pi * x / 1.6)) : 0.0;
        EXPECT_NEAR(at(values, i).y, plain(x) + bump, 1e-4) << i;
    }
}

namespace
{
// Container with a curve parameter and both offset parameters. The host comes first, because the
// control is built with addresses of its members.
class WaveshaperContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.hold(control, {0, 0, 200, 200});
        control.attach(host.state);
        frame.enableMouse();
    }

    LibraryTestHost host;
    TestFrame frame;
    WaveshaperViewContainer control{&host.curve, &host.outputOffset, &host.inputOffset, "Shaper"};
    Mouse mouse{frame};
};
} // namespace

TEST_F(WaveshaperContainerTest, AttachAndLayout)
{
    auto& w = *control.window;
    EXPECT_FALSE(control.alwaysUpdate);
    // The window gets the tree state and both offsets from attach(), in the order output, then
    // input, in which the constructor received them.
    EXPECT_EQ(w.treeState, &host.state);
    EXPECT_EQ(w.outputOffsetParameter, &host.parameter("OutputOffset"));
    EXPECT_EQ(w.inputOffsetParameter, &host.parameter("InputOffset"));
    const float l = control.getLeftMargin(), t = control.getTopMargin();
    // Only the margins are taken off, with no room for a title band; sizes are cut to whole
    // pixels.
    EXPECT_EQ(w.getBounds(), juce::Rectangle<int>(static_cast<int>(l), static_cast<int>(t),
                                                  static_cast<int>(200.0f - 2.0f * l),
                                                  static_cast<int>(200.0f - 2.0f * t)));
}

// Up by a quarter of an output unit adds 25 to the output offset; right by a quarter of the
// width adds r / 4 to the input offset; one undo step; the right button moves nothing.
TEST_F(WaveshaperContainerTest, DraggingMovesTheOffsets)
{
    auto& w = *control.window;
    // Pixels per unit of output: the height covers twice the range.
    const float unitHeight = static_cast<float>(w.getHeight()) / (2.0f * w.range);
    const float quarterWidth = static_cast<float>(w.getWidth()) / 4.0f;
    const juce::Point<float> start(40.0f, 120.0f);
    // The third argument selects the right button. The same kind of drag would move both offsets
    // with the left one, so zero values and an empty undo history show that it is ignored.
    mouse.press(w, start, true);
    mouse.drag(w, start + juce::Point<float>(50.0f, -50.0f));
    mouse.release(w, start + juce::Point<float>(50.0f, -50.0f));
    EXPECT_FLOAT_EQ(host.plain("OutputOffset"), 0.0f);
    EXPECT_FLOAT_EQ(host.plain("InputOffset"), 0.0f);
    EXPECT_FALSE(host.undoManager.canUndo());

    GestureRecorder output(host.parameter("OutputOffset"));
    // Rounded to whole pixels first. The expected values below are computed from this actual move,
    // and the plain 25 only gets a wide tolerance.
    const juce::Point<int> move(static_cast<int>(quarterWidth), -static_cast<int>(std::round(0.25f * unitHeight)));
    mouse.press(w, start);
    mouse.drag(w, start + move.toFloat());
    mouse.release(w, start + move.toFloat());
    EXPECT_NEAR(host.plain("OutputOffset"), static_cast<float>(-move.y) / unitHeight * 100.0f, 1e-3f);
    EXPECT_NEAR(host.plain("OutputOffset"), 25.0f, 2.0f);
    // The full width stands for one range of input offset, so a quarter of it at range 1.6 gives
    // about 0.4.
    EXPECT_NEAR(host.plain("InputOffset"), static_cast<float>(move.x) / (static_cast<float>(w.getWidth()) / w.range),
                1e-4f);
    EXPECT_EQ(output.begins, 1);
    EXPECT_EQ(output.ends, 1);
    // Both offsets change during the drag, but undo takes them back together.
    EXPECT_EQ(undoSteps(host.undoManager), 1);

    // A second drag starts from the values at its press; the range limits the result.
    mouse.press(w, start);
    // Up by the full height is twice the range in output units. At range 1.6 that would add 320 to
    // the 25 already there, so the result stops at 100.
    mouse.drag(w, start + juce::Point<float>(0.0f, -static_cast<float>(w.getHeight())));
    mouse.release(w, start + juce::Point<float>(0.0f, -static_cast<float>(w.getHeight())));
    EXPECT_FLOAT_EQ(host.plain("OutputOffset"), 100.0f);
}

// Without offset parameters no offset line is drawn and dragging changes nothing.
TEST(WaveshaperViewContainer, WithoutOffsetsNothingMoves)
{
    LibraryTestHost host;
    TestFrame frame;
    WaveshaperViewContainer control(&host.curve, "Shaper");
    frame.hold(control, {0, 0, 200, 200});
    control.attach(host.state);
    frame.enableMouse();
    auto& w = *control.window;
    EXPECT_EQ(w.outputOffsetParameter, nullptr);
    // An offset of 0.5 would call for a line, so the empty path below is due to the missing
    // parameters and not to a zero value.
    control.setValues(0.5f, 0.0f, 0.0f, 1.0f);
    paint(control);
    EXPECT_TRUE(w.offsetPath.isEmpty());
    Mouse mouse(frame);
    mouse.press(w, {50.0f, 50.0f});
    mouse.drag(w, {120.0f, 10.0f});
    mouse.release(w, {120.0f, 10.0f});
    EXPECT_FLOAT_EQ(host.plain("OutputOffset"), 0.0f);
    EXPECT_FLOAT_EQ(host.plain("InputOffset"), 0.0f);
    // The curve parameter is the one parameter the control has, and the drag must leave it alone
    // as well.
    EXPECT_FLOAT_EQ(host.plain("Curve"), 0.2f);
}

// The owner's changes repaint once; the same values again do not.
TEST_F(WaveshaperContainerTest, RepaintsOnlyOnOwnerChanges)
{
    auto& w = *control.window;
    auto& counter = RepaintCounter::install(w);
    // These equal the window's starting values, so even the first call counts as no change.
    control.setValues(0.0f, 0.0f, 0.0f, 1.0f);
    control.setAlgorithm(WaveshaperWindow::hardClip);
    EXPECT_EQ(counter.count, 0);
    control.setValues(0.2f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(counter.count, 1);
    EXPECT_FLOAT_EQ(w.offset, 0.2f);
    control.setValues(0.2f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(counter.count, 1);
    // Three values change in one call and cost one repaint.
    control.setValues(0.2f, 0.1f, 0.3f, 0.4f);
    EXPECT_EQ(counter.count, 2);
    EXPECT_FLOAT_EQ(w.addedSineAmount, 0.1f);
    EXPECT_FLOAT_EQ(w.addedSineFrequency, 0.3f);
    EXPECT_FLOAT_EQ(w.drive, 0.4f);
    control.setAlgorithm(WaveshaperWindow::sigmoid);
    // Repeats the algorithm just set; the count of 3 includes only the first of the two calls.
    control.setAlgorithm(WaveshaperWindow::sigmoid);
    EXPECT_EQ(counter.count, 3);
    // Takes the installed image off the window again. Read the counter before this line, not after
    // it.
    w.setCachedComponentImage(nullptr);
}

// The curve in the main colour (dimmed while grey), the offset line in white, the grid in grey.
TEST_F(WaveshaperContainerTest, Pixels)
{
    control.setMainColor(Varnik::orange);
    // No algorithm is set, so the curve is the hard clip a new window starts with. The offset of
    // -0.5 keeps the white line away from the flat parts at -1 and 1.
    control.setValues(-0.5f, 0.0f, 0.0f, 1.0f);
    auto& w = *control.window;
    auto image = paint(w);
    const int centre = w.getWidth() / 2;
    // The hard-clip line passes the centre; the flat top beyond input 1 lies at output 1.
    const int top = static_cast<int>(w.screenY(1.0f));
    // Input 1.3 is past the clipping point, where the curve runs level and fills a patch only
    // three rows high.
    const int right = static_cast<int>(w.screenX(1.3f));
    EXPECT_GT(shareOf(image, {right - 5, top - 1, 10, 3}, Varnik::orange, 60), 0.3f);
    const int offsetY = static_cast<int>(w.screenY(-0.5f));
    EXPECT_GT(shareOf(image, {10, offsetY - 1, 30, 3}, juce::Colours::white, 80), 0.3f);
    // The vertical axis near the top, far above the point where the curve crosses it; 20 pixels
    // further left there must be nothing.
    EXPECT_GT(coverage(image, {centre - 2, 5, 4, 20}), 0.2f);
    EXPECT_EQ(coverage(image, {centre - 22, 5, 4, 20}), 0.0f);

    control.setIsGrey(true);
    // Painted straight after setIsGrey(), without a checkState() in between: the dimming has to
    // come from the paint itself.
    image = paint(w);
    EXPECT_EQ(shareOf(image, {right - 5, top - 1, 10, 3}, Varnik::orange, 60), 0.0f);
    // Together with the line above: the curve is still drawn, only no longer in the full colour.
    EXPECT_GT(coverage(image, {right - 5, top - 1, 10, 3}), 0.3f);
}

// Registered during static initialisation. The lambda names its return type because it returns a
// pointer to the derived class, which has to be converted to the base pointer the sheet expects.
[[maybe_unused]] static const bool waveshaperSheet = ControlsSheet::add(
    {"waveshaper curve", 80.0f, 80.0f,
     [](ProductFixture& fixture) -> std::unique_ptr<juce::Component> {
         auto control = std::make_unique<WaveshaperViewContainer>(
             fixture.parameter("PreFilterDrive"), fixture.parameter("ModWheelAmount1"),
             fixture.parameter("ModWheelAmount2"), "Shaper");
         // Attached before colour, algorithm and values are set, so the sheet shows a connected
         // control with tanh, ripple and offset all visible.
         control->attach(fixture.state());
         control->setMainColor(Varnik::mauve);
         control->setAlgorithm(WaveshaperWindow::hyperbolicTangent);
         control->setValues(0.3f, 0.15f, 0.4f, 0.2f);
         return control;
     },
     "library-controls"});
