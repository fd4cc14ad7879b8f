#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "Editors/ContainerBuilder.h"
#include "Editors/UIControlType.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/Granulizer/GranulizerViewContainer.h"

using namespace quarzel::ui_test;

namespace
{
using Values = std::array<float, 10>;

// depth, length, horizontal, kind, vertical, thickness, progress, reverse, window shape, spare
Values grainValues(float horizontal, int kind, float progress, bool reverse = false, float depth = 0.0f,
                   float length = 20000.0f, float vertical = 0.5f)
{
    return {depth, length, horizontal, static_cast<float>(kind), vertical, 1.0f, progress, reverse ? 1.0f : 0.0f,
            1.0f, 0.0f};
}

// The sheet's cell: one grain of each kind at different depths and stages.
struct GranulizerCell : juce::Component
{
    GranulizerCell()
    {
        addAndMakeVisible(control);
        const Values grains[] = {
            {1000.0f, 20000.0f, -1.5f, 0.0f, 0.8f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f},
            {3000.0f, 30000.0f, 1.2f, 1.0f, 0.3f, 0.8f, 0.4f, 0.0f, 0.5f, 0.0f},
            {500.0f, 8000.0f, 0.2f, 2.0f, 0.6f, 1.2f, 0.6f, 1.0f, 1.0f, 0.0f},
            {8000.0f, 40000.0f, -0.5f, 3.0f, 0.4f, 1.0f, 0.7f, 0.0f, 0.2f, 0.0f},
        };
        for (const auto& g : grains)
            values.push_back(g);
        std::vector<float*> list;
        for (auto& v : values)
            list.push_back(v.data());
        control.setGrains(static_cast<int>(list.size()), list.data());
    }
    void resized() override { control.setBounds(getLocalBounds()); }

    ParameterUI display{0, "Grains"};
    GranulizerViewContainer control{&display, "Grains"};
    std::vector<Values> values;
};

[[maybe_unused]] const bool granulizerEntry = ControlsSheet::add(
    {"Granulizer", 160, 120, [](ProductFixture&) { return std::make_unique<GranulizerCell>(); }, "library-controls"});
} // namespace

TEST(GrainsComponent, CopiesTenValuesPerGrainSkippingNullEntries)
{
    Values a{1.0f, 2.0f, 3.0f, 2.9f, 5.0f, 6.0f, 0.25f, 0.1f, 0.5f, 9.0f};
    Values b{0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float* list[] = {a.data(), nullptr, b.data()};
    GrainsComponent grains;
    grains.setGrains(3, list);
    a.fill(-7.0f); // copied: the owner may reuse its arrays at once
    ASSERT_EQ(grains.getGrains().size(), 2u);
    const auto& g = grains.getGrains()[0];
    EXPECT_FLOAT_EQ(g.depth, 1.0f);
    EXPECT_FLOAT_EQ(g.length, 2.0f);
    EXPECT_FLOAT_EQ(g.horizontal, 3.0f);
    EXPECT_EQ(g.kind, 2);
    EXPECT_FLOAT_EQ(g.vertical, 5.0f);
    EXPECT_FLOAT_EQ(g.thickness, 6.0f);
    EXPECT_FLOAT_EQ(g.progress, 0.25f);
    EXPECT_TRUE(g.reverse);
    EXPECT_FLOAT_EQ(g.windowShape, 0.5f);
    EXPECT_FLOAT_EQ(g.spare, 9.0f);
    EXPECT_EQ(grains.getGrains()[1].kind, 0);
    EXPECT_FALSE(grains.getGrains()[1].reverse);

    for (int count : {0, -3})
    {
        grains.setGrains(3, list);
        grains.setGrains(count, list);
        EXPECT_TRUE(grains.getGrains().empty()) << count;
    }
    grains.setGrains(2, nullptr);
    EXPECT_TRUE(grains.getGrains().empty());
    EXPECT_FALSE(grains.isOpaque());
}

TEST(GrainsComponent, ProjectsSpaceOntoTheScreen)
{
    struct Case
    {
        float x, y, z;
        float sx, sy;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 200.0f, 50.0f}, {1.0f, 1.0f, 1.0f, 400.0f, 0.0f}, {-1.0f, -1.0f, 2.0f, 100.0f, 75.0f},
        {0.0f, -4.0f, 14.0f, 200.0f, 50.0f + 50.0f * 4.0f / 14.0f},           {1.0f, 1.0f, 0.0f, -1.0f, -1.0f},
        {nan, 0.0f, 1.0f, -1.0f, -1.0f},
    };
    for (const auto& c : cases)
    {
        const float point[3] = {c.x, c.y, c.z};
        const auto p = GrainsComponent::spaceToScreen(400.0f, 100.0f, point);
        EXPECT_NEAR(p.x, c.sx, 1e-4f) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(p.y, c.sy, 1e-4f) << c.x << " " << c.y << " " << c.z;
    }
}

// The width rises from 0 over the fade, holds 6 x thickness and falls back to 0; with window
// shape 0 the fades meet in the middle.
TEST(GrainsComponent, StrokeWidthFadesAtBothEnds)
{
    struct Case
    {
        float windowShape, length, progress, factor;
    };
    // length 2000, shape 1: f = 1 / 22.
    const float f = 1.0f / 22.0f;
    const Case cases[] = {
        {1.0f, 2000.0f, 0.0f, 0.0f},      {1.0f, 2000.0f, 1.0f, 0.0f},       {1.0f, 2000.0f, 0.5f, 6.0f},
        {1.0f, 2000.0f, f * 0.5f, 3.0f},  {1.0f, 2000.0f, 1.0f - f * 0.5f, 3.0f},
        {0.0f, 2000.0f, 0.25f, 3.0f},     {0.0f, 2000.0f, 0.5f, 6.0f},       {0.0f, 2000.0f, 0.75f, 3.0f},
        {1.0f, 500.0f, 0.5f / 12.0f, 3.0f}, // f = 1 / 12 for a quarter of the length
    };
    for (const auto& c : cases)
    {
        GranulizerGrain grain;
        grain.windowShape = c.windowShape;
        grain.length = c.length;
        grain.progress = c.progress;
        grain.thickness = 2.0f;
        EXPECT_NEAR(GrainsComponent::strokeWidthFactor(grain), 2.0f * c.factor, 1e-4f)
            << c.windowShape << " " << c.length << " " << c.progress;
    }
}

namespace
{
struct Display
{
    explicit Display(std::vector<Values> values = {})
    {
        frame.hold(grains, {0, 0, 400, 100});
        grainValuesStore = std::move(values);
        std::vector<float*> list;
        for (auto& v : grainValuesStore)
            list.push_back(v.data());
        grains.setGrains(static_cast<int>(list.size()), list.data());
    }

    TestFrame frame;
    GrainsComponent grains;
    std::vector<Values> grainValuesStore;
};

// Columns in row y whose colour (alpha ignored) is near `colour`, with some alpha.
std::vector<int> columnsOf(const juce::Image& image, int y, juce::Colour colour)
{
    std::vector<int> xs;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        const auto p = image.getPixelAt(x, y);
        if (p.getAlpha() > 60 && near(p.withAlpha(1.0f), colour, 12))
            xs.push_back(x);
    }
    return xs;
}
} // namespace

// A grain at progress 0.5 is a streak in its kind's colour from its start depth away from the
// viewer; reversed it comes toward the viewer. The layer has a white frame.
TEST(GrainsComponent, PaintsStreaksInPerspective)
{
    // x = 0.1, start z = 0.5 (depth 4000): screen x = (0.1 / 0.5 + 1) * 200 = 240; head z = 0.5 + 1 = 1.5: 213.
    Display forward({grainValues(1.0f, 1, 0.5f, false, 4000.0f)});
    auto image = paint(forward.grains);
    const int row = 49; // y = 0.01: just above the middle
    // Round caps reach half the stroke width (3 line widths at full width) beyond each end.
    const float cap = 3.0f * forward.frame.metrics.getLineWidth();
    auto xs = columnsOf(image, row, Varnik::green);
    ASSERT_FALSE(xs.empty());
    EXPECT_NEAR(static_cast<float>(xs.front()), 213.3f - cap, 2.0f);
    EXPECT_NEAR(static_cast<float>(xs.back()), 240.0f + cap, 2.0f);

    // Reversed, a grain of length 5000 ends at z = 0.5 - 0.25: screen x 280.
    Display reversed({grainValues(1.0f, 3, 0.5f, true, 4000.0f, 5000.0f)});
    image = paint(reversed.grains);
    xs = columnsOf(image, row, Varnik::blue);
    ASSERT_FALSE(xs.empty());
    EXPECT_NEAR(static_cast<float>(xs.front()), 240.0f - cap, 2.0f);
    EXPECT_NEAR(static_cast<float>(xs.back()), 280.0f + cap, 2.0f);

    // The frame.
    EXPECT_TRUE(near(image.getPixelAt(0, 50), juce::Colours::white));
    EXPECT_TRUE(near(image.getPixelAt(399, 50), juce::Colours::white));
    EXPECT_TRUE(near(image.getPixelAt(200, 0), juce::Colours::white));
}

// At its start and end a grain has no width; deeper grains are fainter; kinds outside 0 to 3
// are not drawn.
TEST(GrainsComponent, InvisibleAtTheEndsFainterWithDepth)
{
    for (float progress : {0.0f, 1.0f})
    {
        Display ends({grainValues(1.0f, 0, progress, false, 4000.0f)});
        EXPECT_EQ(coverage(paint(ends.grains), {150, 20, 200, 60}), 0.0f) << progress;
    }
    Display invalid({grainValues(1.0f, 4, 0.5f, false, 4000.0f), grainValues(1.0f, -1, 0.5f, false, 4000.0f)});
    EXPECT_EQ(coverage(paint(invalid.grains), {150, 20, 200, 60}), 0.0f);

    Display nearGrain({grainValues(0.0f, 0, 0.5f, false, 0.0f)});
    Display farGrain({grainValues(0.0f, 0, 0.5f, false, 50000.0f)});
    const auto alphaNear = paint(nearGrain.grains).getPixelAt(200, 49).getAlpha();
    const auto alphaFar = paint(farGrain.grains).getPixelAt(200, 49).getAlpha();
    EXPECT_GT(alphaNear, 240);
    EXPECT_NEAR(alphaFar, 255.0f * 0.5f, 8.0f); // z0 = 5.1: alpha 1 - 5 / 10
}

// The floor grid fills the lower half up to the horizon at mid-height, in dark blue.
TEST(GranulizerViewBackground, FloorGridBelowTheHorizon)
{
    TestFrame frame;
    GranulizerViewBackground background;
    frame.hold(background, {0, 0, 400, 200});
    const auto image = paint(background);
    EXPECT_EQ(coverage(image, {0, 0, 400, 99}), 0.0f);
    EXPECT_GT(coverage(image, {0, 120, 400, 80}), 0.05f);
    // The centre line runs straight down the middle.
    EXPECT_GT(image.getPixelAt(200, 150).getAlpha(), 0);
    EXPECT_FALSE(background.getGridPath().isEmpty());
    background.setSize(300, 150);
    EXPECT_TRUE(background.getGridPath().isEmpty());
    const auto resized = paint(background);
    EXPECT_GT(resized.getPixelAt(150, 120).getAlpha(), 0);
}

TEST(GranulizerViewContainer, LayersShareTheAreaBelowTheTitle)
{
    TestFrame frame;
    ParameterUI display(0, "Grains");
    GranulizerViewContainer control(&display, "Grains");
    frame.hold(control, {0, 0, 300, 200});
    const auto& m = frame.metrics;
    const float l = m.getHorizontalMargin(), t = m.getVerticalMargin(), title = 1.2f * m.getValueFontHeight();
    const juce::Rectangle<int> area(static_cast<int>(l), static_cast<int>(t + title), static_cast<int>(300.0f - 2.0f * l),
                                    static_cast<int>(200.0f - title - 2.0f * t));
    EXPECT_EQ(control.getBackground().getBounds(), area);
    EXPECT_EQ(control.getGrainsView().getBounds(), area);
    EXPECT_EQ(control.getIndexOfChildComponent(&control.getGrainsView()),
              control.getIndexOfChildComponent(&control.getBackground()) + 1);
    EXPECT_FALSE(control.alwaysUpdate);

    Values v = grainValues(0.0f, 2, 0.5f);
    float* list[] = {v.data()};
    control.setGrains(1, list);
    EXPECT_EQ(control.getGrainsView().getGrains().size(), 1u);
}

TEST(ContainerBuilder, BuildsTheGranulizerFromItsCode)
{
    ParameterUI display(0, "Grains");
    Parameter host(1, "Level", 0.0f, 1.0f, 0.0f, UnitPlain, {}, 1.0f);
    ContainerBuilder builder;
    std::unique_ptr<UIContainer> built(builder.build(&display, "Grains", UIGranulizerView, {}, {}, {}));
    ASSERT_NE(dynamic_cast<GranulizerViewContainer*>(built.get()), nullptr);
    EXPECT_EQ(built->parameter, &display);
    EXPECT_EQ(built->getTitle(), "GRAINS");
    std::unique_ptr<UIContainer> wrongKind(builder.build(&host, "Grains", UIGranulizerView, {}, {}, {}));
    ASSERT_NE(dynamic_cast<GranulizerViewContainer*>(wrongKind.get()), nullptr);
    EXPECT_EQ(wrongKind->parameter, nullptr);
}
