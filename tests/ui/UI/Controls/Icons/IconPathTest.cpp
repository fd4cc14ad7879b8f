/*
 * Checks the outlines that the icon classes return as JUCE paths, then how they look once stroked.
 * The helpers reduce a path to something comparable: its points, its number of sub-paths, or
 * whether it runs close to a given spot. Straight-line icons are compared by their points, while
 * the dice and undo icons are probed at spots the outline must touch or must miss. IconStrip
 * paints the icons side by side, both for the controls sheet and for the last test, which reads
 * the pixels back.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "UI/Controls/Icons/IconPath.h"

using namespace quarzel::ui_test;

namespace
{
// Start and line points of a path, in order (curves give their end points).
std::vector<juce::Point<float>> points(const juce::Path& path)
{
    std::vector<juce::Point<float>> result;
    juce::Path::Iterator it(path);
    while (it.next())
    {
        switch (it.elementType)
        {
        case juce::Path::Iterator::startNewSubPath:
        case juce::Path::Iterator::lineTo: result.push_back({it.x1, it.y1}); break;
        case juce::Path::Iterator::quadraticTo: result.push_back({it.x2, it.y2}); break;
        case juce::Path::Iterator::cubicTo: result.push_back({it.x3, it.y3}); break;
        // Closing a sub-path adds no point, since it carries no coordinates of its own.
        case juce::Path::Iterator::closePath: break;
        }
    }
    return result;
}

// Counts the separate pieces of a path; a square with five pips gives 6.
int subPathCount(const juce::Path& path)
{
    int count = 0;
    juce::Path::Iterator it(path);
    while (it.next())
        count += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
    return count;
}

void expectIconPoints(const std::vector<juce::Point<float>>& actual, const std::vector<juce::Point<float>>& expected)
{
    // A failed ASSERT leaves only this function: the indexing below is not reached with unequal
    // sizes, and the caller's loop still goes on to the next icon.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-3f) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-3f) << "point " << i;
    }
}

// Measures the distance to the outline, not to the filled area, so a spot deep inside a closed
// shape does not count as near.
bool passesNear(const juce::Path& path, juce::Point<float> p, float tolerance = 0.2f)
{
    juce::Point<float> nearest;
    path.getNearestPoint(p, nearest);
    return nearest.getDistanceFrom(p) < tolerance;
}
} // namespace

TEST(Icons, PolylinesFollowTheirProportions)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<IconPath> icon;
        float w, h;
        std::vector<juce::Point<float>> expected;
    };
    // The unique_ptr makes Case move-only, so the cases are pushed one by one; an initializer list
    // would have to copy them.
    std::vector<Case> cases;
    // The wave spans w / 2 plus and minus 0.3 h across and 0.3 h to 0.7 h down. Its first pulse
    // takes 0.3 of the width: 20 + 0.3 x 60 = 38.
    cases.push_back({"square 100x100", std::make_unique<SquareWaveformPath>(), 100, 100,
                     {{20, 70}, {20, 30}, {38, 30}, {38, 70}, {80, 70}, {80, 30}}});
    // Horizontal extents follow the height, centred on w / 2.
    cases.push_back({"square 200x50", std::make_unique<SquareWaveformPath>(), 200, 50,
                     {{85, 35}, {85, 15}, {94, 15}, {94, 35}, {115, 35}, {115, 15}}});
    cases.push_back({"triangle 40x20", std::make_unique<TriangleWaveformPath>(), 40, 20, {{14, 14}, {20, 6}, {26, 14}}});
    cases.push_back({"sawtooth 40x20", std::make_unique<SawtoothWaveformPath>(), 40, 20, {{14, 14}, {26, 6}, {26, 14}}});
    // After the square wave come three dashes at x 59, halfway between the edges at 38 and 80.
    // They use every other sixth of the height of 40: y 63.3 to 56.7, 50 to 43.3 and 36.7 to 30.
    // The last two points are a short line along the top.
    cases.push_back({"pulse width 100x100", std::make_unique<PulseWidthPath>(), 100, 100,
                     {{20, 70}, {20, 30}, {38, 30}, {38, 70}, {80, 70}, {80, 30},
                      {59, 70 - 40.0f / 6}, {59, 70 - 40.0f / 3},
                      {59, 70 - 40.0f / 2}, {59, 70 - 80.0f / 3},
                      {59, 70 - 100.0f / 3}, {59, 30},
                      {45.5f, 30}, {51.5f, 30}}});
    cases.push_back({"web link 100x100", std::make_unique<WebUrlPath>(), 100, 100,
                     {{50, 15}, {15, 15}, {15, 85}, {85, 85}, {85, 50},
                      {50, 50}, {85, 15}, {62.5f, 15}, {85, 15}, {85, 37.5f}}});
    cases.push_back({"pack 100x100", std::make_unique<PresetPackPath>(), 100, 100,
                     {{18, 25}, {18, 75}, {82, 75}, {82, 33}, {50, 33}, {50, 25}}});
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The position passed is (5, 7), yet the expected points carry no such offset: these
        // outlines depend on width and height alone.
        expectIconPoints(points(c.icon->path(5.0f, 7.0f, c.w, c.h)), c.expected);
    }
}

TEST(Icons, NoiseRunsThroughItsThirteenLevels)
{
    // Fifteen points are a start on the centre line, thirteen levels and an end on the centre
    // line.
    const auto p = points(NoiseWaveformPath().path(0, 0, 100, 100));
    ASSERT_EQ(p.size(), 15u);
    EXPECT_NEAR(p.front().x, 20.0f, 1e-3f);
    EXPECT_NEAR(p.front().y, 50.0f, 1e-3f);
    EXPECT_NEAR(p.back().x, 80.0f, 1e-3f);
    EXPECT_NEAR(p.back().y, 50.0f, 1e-3f);
    EXPECT_NEAR(p[1].x, 20.0f, 1e-3f);
    EXPECT_NEAR(p[1].y, 54.6f, 1e-3f);
    // Point 0 is the start, so point 8 is level 7. Levels are 60 / 13 apart, which puts it at x
    // 52.3.
    EXPECT_NEAR(p[8].x, 20.0f + 60.0f * 7 / 13, 1e-3f);
    EXPECT_NEAR(p[8].y, 50.0f - 19.6f, 1e-3f);
}

TEST(Icons, DiceIsARoundedSquareWithFivePips)
{
    const auto path = DicePath().path(0, 0, 100, 100);
    const auto bounds = path.getBounds();
    // The square has side 64, centred in the 100 by 100 area.
    EXPECT_NEAR(bounds.getX(), 18.0f, 1e-3f);
    EXPECT_NEAR(bounds.getY(), 18.0f, 1e-3f);
    EXPECT_NEAR(bounds.getRight(), 82.0f, 1e-3f);
    EXPECT_NEAR(bounds.getBottom(), 82.0f, 1e-3f);
    EXPECT_EQ(subPathCount(path), 6);
    // Corners rounded with radius 6.4: the corner point itself is off the outline.
    EXPECT_FALSE(passesNear(path, {18, 18}, 1.0f));
    // The straight left side starts where the corner arc ends, at 18 + 6.4. The corner point
    // itself is about 6.4 x 0.41 = 2.7 away from the arc, well beyond the tolerance of 1 used
    // above.
    EXPECT_TRUE(passesNear(path, {18, 24.4f}));
    // The outer pips sit 16 from the middle, a quarter of the side: 50 - 16 = 34 and 50 + 16 = 66.
    for (const auto& pip : {juce::Point<float>(50, 50), {34, 34}, {34, 66}, {66, 34}, {66, 66}})
    {
        EXPECT_TRUE(passesNear(path, pip + juce::Point<float>(2, 0))) << pip.toString();
        EXPECT_TRUE(passesNear(path, pip + juce::Point<float>(0, 2))) << pip.toString();
        // Each pip carries a radius from its centre to its top.
        EXPECT_TRUE(passesNear(path, pip + juce::Point<float>(0, -1))) << pip.toString();
    }
}

TEST(Icons, UndoIsAHookArrow)
{
    const auto path = UndoPath().path(0, 0, 100, 100);
    // Arrow tip, shaft, half circle of radius 20 down the right, bottom line back to x 36.
    EXPECT_TRUE(passesNear(path, {30, 30}));
    EXPECT_TRUE(passesNear(path, {42, 24}));
    EXPECT_TRUE(passesNear(path, {42, 36}));
    EXPECT_TRUE(passesNear(path, {45, 30}));
    // The half circle is centred on (50, 50), so its rightmost point is x 70 and it meets the
    // bottom line at y 70.
    EXPECT_TRUE(passesNear(path, {70, 50}));
    EXPECT_TRUE(passesNear(path, {50, 70}));
    EXPECT_TRUE(passesNear(path, {36, 70}));
    // The left side must stay open: the bottom line stops 6 short of x 30, and nothing joins it to
    // the arrow tip.
    EXPECT_FALSE(passesNear(path, {30, 70}, 1.0f));
    EXPECT_FALSE(passesNear(path, {30, 50}, 1.0f));
    const auto end = points(path).back();
    EXPECT_NEAR(end.x, 36.0f, 1e-3f);
    EXPECT_NEAR(end.y, 70.0f, 1e-3f);
}

TEST(Icons, StarSitsAtHalfTheHeight)
{
    const auto path = StarPath().path(0, 0, 40, 20);
    const auto bounds = path.getBounds();
    // The centre is h / 2 = 10, not w / 2 = 20, so a wide area leaves the star at its left end.
    EXPECT_NEAR(bounds.getCentreX(), 10.0f, 0.01f);
    EXPECT_NEAR(bounds.getY(), 3.0f, 1e-3f); // first point straight up, outer radius 7
    // Five outer and five inner corners.
    EXPECT_EQ(points(path).size(), 10u);
}

namespace
{
// Every icon stroked white on the background, as a control shows it in its title band.
class IconStrip : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        g.fillAll(Varnik::background);
        const auto& metrics = UIMetrics::of(this);
        // Cells are square, so the ten icons need a strip ten times as wide as it is high.
        const float cell = static_cast<float>(getHeight());
        std::unique_ptr<IconPath> icons[] = {
            std::make_unique<TriangleWaveformPath>(), std::make_unique<SawtoothWaveformPath>(),
            std::make_unique<SquareWaveformPath>(),   std::make_unique<NoiseWaveformPath>(),
            std::make_unique<PulseWidthPath>(),       std::make_unique<DicePath>(),
            std::make_unique<UndoPath>(),             std::make_unique<StarPath>(),
            std::make_unique<WebUrlPath>(),           std::make_unique<PresetPackPath>()};
        float x = 0.0f;
        g.setColour(juce::Colours::white);
        for (auto& icon : icons)
        {
            auto path = icon->path(0, 0, cell, cell);
            // Each path is built at the origin and moved here, because the position arguments do
            // not shift every icon.
            path.applyTransform(juce::AffineTransform::translation(x, 0));
            g.strokePath(path, juce::PathStrokeType(metrics.getLineWidth(), juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::rounded));
            x += cell;
        }
    }
};

// The initializer registers the strip before main runs; 300 by 30 holds exactly ten cells of 30.
[[maybe_unused]] const bool iconsEntry = ControlsSheet::add(
    {"Icons", 300.0f, 30.0f, [](ProductFixture&) { return std::make_unique<IconStrip>(); }});
} // namespace

TEST(Icons, StrokedIconsCoverTheirOutlineOnly)
{
    TestFrame frame;
    IconStrip strip;
    // Cells are 50 wide here, so the triangle runs from x 10 to 40 and from y 15 to 35.
    frame.hold(strip, {0, 0, 500, 50});
    const auto image = paint(strip);
    // Triangle cell: the apex (25, 15) is white, the middle below it is background.
    EXPECT_GT(shareOf(image, {24, 14, 3, 3}, juce::Colours::white, 40), 0.3f);
    // At these heights the two slopes are already more than 9 pixels from x 25, and the triangle
    // has no base line, so a filled shape would fail here.
    EXPECT_GT(shareOf(image, {22, 28, 6, 6}, Varnik::background, 2), 0.99f);
}
