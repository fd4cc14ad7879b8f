/*
 * Checks that line widths, margins, fonts and strip heights follow the editor's height, and that
 * separate editors keep separate metrics. A parameterised table feeds opening height, current
 * height and visible strips into UIMetrics and compares the results with worked-out sizes. Further
 * tests cover the unset metrics, the lookup of metrics through a component's parents, the palette
 * values and the text CommonLookAndFeel takes from a parameter.
 */
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/CommonLookAndFeel.h"
#include "LookAndFeel/UIMetrics.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"

using namespace quarzel::ui_test;

namespace
{
// The first four fields are inputs and the rest are expected results. The table below fills them
// by position, so the order of the fields must not change.
struct MetricsCase
{
    float initialHeight;
    float currentHeight;
    bool keyboard;
    bool pageSelector;
    float lineWidth, rectLineWidth, horizontalMargin, verticalMargin, valueFont, titleFont;
    float header, pageSelectorHeight, keyboardHeight;
};

// GoogleTest finds this function through the type's namespace and prints the heights in failure
// messages instead of raw bytes.
void PrintTo(const MetricsCase& c, std::ostream* os)
{
    *os << "opened at " << c.initialHeight << ", now " << c.currentHeight;
}

class MetricsTable : public ::testing::TestWithParam<MetricsCase>
{
};
} // namespace

TEST_P(MetricsTable, SizesFollowTheEditorHeight)
{
    const auto& c = GetParam();
    UIMetrics m;
    // The opening height and strips set the base sizes, and the current height then scales them,
    // so 540 followed by 270 halves them before the lower limits apply.
    m.initValues(c.initialHeight, c.keyboard, c.pageSelector);
    m.setCurrentWindowHeight(c.currentHeight);
    // The expected sizes follow from the height and the share left to the pages. At 360 with both
    // strips the line width is 1.5 * 250 / 360 = 1.041667. At 270 it would be 0.78125, so the
    // limit of 1 applies.
    constexpr float tolerance = 1e-4f;
    EXPECT_NEAR(m.getLineWidth(), c.lineWidth, tolerance);
    EXPECT_NEAR(m.getRectLineWidth(), c.rectLineWidth, tolerance);
    EXPECT_NEAR(m.getHorizontalMargin(), c.horizontalMargin, tolerance);
    // The vertical margin is twice the horizontal one throughout the table, so it stops at 2 when
    // the other stops at 1.
    EXPECT_NEAR(m.getVerticalMargin(), c.verticalMargin, tolerance);
    EXPECT_NEAR(m.getValueFont().getHeight(), c.valueFont, tolerance);
    EXPECT_NEAR(m.getTitleFont().getHeight(), c.titleFont, tolerance);
    // The header and strip heights scale with the editor alone and do not depend on which strips
    // are shown.
    EXPECT_NEAR(m.getHeaderHeight(), c.header, tolerance);
    EXPECT_NEAR(m.getPageSelectorHeight(), c.pageSelectorHeight, tolerance);
    EXPECT_NEAR(m.getKeyboardHeight(), c.keyboardHeight, tolerance);
}

// Both strips leave 250/360 of the height to the pages; a = H / 360.
INSTANTIATE_TEST_SUITE_P(
    Heights, MetricsTable,
    ::testing::Values(
        MetricsCase{360, 360, true, true, 1.041667f, 0.520833f, 1.527778f, 3.055556f, 13.888889f, 20.833333f, 35, 25, 50},
        MetricsCase{540, 540, true, true, 1.5625f, 0.78125f, 2.291667f, 4.583333f, 20.833333f, 31.25f, 52.5f, 37.5f, 75},
        MetricsCase{270, 270, true, true, 1.0f, 0.5f, 1.145833f, 2.291667f, 10.416667f, 15.625f, 26.25f, 18.75f, 37.5f},
        MetricsCase{648, 648, true, true, 1.875f, 0.9375f, 2.75f, 5.5f, 25.0f, 37.5f, 63.0f, 45.0f, 90.0f},
        // Opened at 540, then resized: everything scales with 648 / 540 or 270 / 540.
        MetricsCase{540, 648, true, true, 1.875f, 0.9375f, 2.75f, 5.5f, 25.0f, 37.5f, 63.0f, 45.0f, 90.0f},
        MetricsCase{540, 270, true, true, 1.0f, 0.5f, 1.145833f, 2.291667f, 10.416667f, 15.625f, 26.25f, 18.75f, 37.5f},
        // Neither strip: 325/360 of the height.
        MetricsCase{720, 720, false, false, 2.708333f, 1.354167f, 3.972222f, 7.944444f, 36.111111f, 54.166667f, 70, 0, 0},
        // Keyboard only: 275/360; page selector only: 300/360.
        MetricsCase{360, 360, true, false, 1.145833f, 0.572917f, 1.680556f, 3.361111f, 15.277778f, 22.916667f, 35, 0, 50},
        MetricsCase{360, 360, false, true, 1.25f, 0.625f, 1.833333f, 3.666667f, 16.666667f, 25.0f, 35, 25, 0},
        // Far below the limits the strokes and margins stop at 1 (frames 0.5), fonts keep
        // shrinking.
        MetricsCase{540, 100, true, true, 1.0f, 0.5f, 1.0f, 2.0f, 3.858025f, 5.787037f, 9.722222f, 6.944444f, 13.888889f}),
    [](const ::testing::TestParamInfo<MetricsCase>& info) {
        // Test names must be unique, and three rows are opened at 360 and stay there. The strip
        // suffixes tell them apart, as in Opened360Now360Keyboard.
        const auto& c = info.param;
        return "Opened" + std::to_string(static_cast<int>(c.initialHeight)) + "Now" +
               std::to_string(static_cast<int>(c.currentHeight)) + (c.keyboard ? "Keyboard" : "") +
               (c.pageSelector ? "Pages" : "");
    });

TEST(UIMetrics, UnsetMetricsAreAllOne)
{
    const auto& m = UIMetrics::unset();
    EXPECT_EQ(m.getCurrentRatio(), 1.0f);
    EXPECT_EQ(m.getLineWidth(), 1.0f);
    EXPECT_EQ(m.getRectLineWidth(), 0.5f);
    EXPECT_EQ(m.getHorizontalMargin(), 1.0f);
    EXPECT_EQ(m.getVerticalMargin(), 2.0f);
    EXPECT_EQ(m.getValueFont().getHeight(), 1.0f);
    EXPECT_EQ(m.getHeaderHeight(), 1.0f);
    EXPECT_EQ(m.getKeyboardHeight(), 1.0f);
}

TEST(UIMetrics, InitValuesKeepsTheCurrentHeight)
{
    UIMetrics m;
    // The height is set before initValues here. A ratio of 270 / 540 = 0.5 shows that initialising
    // does not reset it.
    m.setCurrentWindowHeight(270.0f);
    m.initValues(540.0f, true, true);
    EXPECT_FLOAT_EQ(m.getCurrentRatio(), 0.5f);
}

// Two editors at two sizes: each control sees the metrics of its own editor, and resizing one
// editor leaves the other's sizes and fonts alone.
TEST(UIMetrics, EachEditorKeepsItsOwnMetrics)
{
    TestFrame small(minimumEditorHeight), large(maximumEditorHeight);
    juce::Component inSmall, inLarge, nested, alone;
    small.addChildComponent(inSmall);
    large.addChildComponent(inLarge);
    // Nested two levels deep, so finding its metrics means climbing past the direct parent.
    inLarge.addChildComponent(nested);

    // Addresses are compared, so each lookup must return the frame's own object and not a copy
    // with equal values.
    EXPECT_EQ(&UIMetrics::of(&inSmall), &small.metrics);
    EXPECT_EQ(&UIMetrics::of(&nested), &large.metrics);
    // A component outside an editor gets the shared unset metrics.
    EXPECT_EQ(&UIMetrics::of(&alone), &UIMetrics::unset());
    EXPECT_NEAR(UIMetrics::of(&inSmall).getValueFont().getHeight(), 10.416667f, 1e-4f);
    EXPECT_NEAR(UIMetrics::of(&nested).getValueFont().getHeight(), 25.0f, 1e-4f);

    // Half of the opening height of 648, so the font drops from 25 to 12.5 while the small
    // editor's stays as it was.
    large.metrics.setCurrentWindowHeight(324.0f);
    EXPECT_NEAR(UIMetrics::of(&nested).getValueFont().getHeight(), 12.5f, 1e-4f);
    EXPECT_NEAR(UIMetrics::of(&inSmall).getValueFont().getHeight(), 10.416667f, 1e-4f);
    EXPECT_NEAR(CommonLookAndFeel::metricsFor(inSmall).getLineWidth(), 1.0f, 1e-6f);
}

TEST(Palette, ColoursAreTheProductsOwn)
{
    struct Entry
    {
        const char* name;
        juce::Colour colour;
        juce::uint32 argb;
    };
    const Entry palette[] = {
        {"blue", Varnik::blue, 0xff00b8f8},          {"orange", Varnik::orange, 0xffffa600},
        {"yellow", Varnik::yellow, 0xffffcc00},      {"green", Varnik::green, 0xff54bd61},
        {"red", Varnik::red, 0xffff6759},            {"mauve", Varnik::mauve, 0xff977be4},
        {"background", Varnik::background, 0xff1d1d1d}, {"white", Varnik::white, 0xffeee2df},
        {"blackScreen", Varnik::blackScreen, 0xff000000},
    };
    for (const auto& e : palette)
        EXPECT_EQ(e.colour.getARGB(), e.argb) << e.name;
    // The palette's white is slightly tinted, so the two whites cannot stand in for each other in
    // colour checks.
    EXPECT_NE(Varnik::white, juce::Colours::white);
}

TEST(CommonLookAndFeel, ValueTextComesFromTheParameter)
{
    CommonLookAndFeel look;
    EXPECT_EQ(look.mainColor, Varnik::blue);
    EXPECT_FALSE(look.isGrey);
    // Without a parameter the text is empty.
    EXPECT_EQ(look.updateValueText(3.0f), "");

    ProductFixture fixture;
    look.parameter = fixture.parameter("FilterCutoff");
    // Stops the test before the pointer is dereferenced below.
    ASSERT_NE(look.parameter, nullptr);
    EXPECT_EQ(look.updateValueText(440.0f).toStdString(), look.parameter->stringFromValue(440.0f));
    // Rules out that the comparison above passed merely because both texts were empty.
    EXPECT_FALSE(look.updateValueText(440.0f).isEmpty());
}
