#include <algorithm>
#include <cmath>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "DynamicsTestHost.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/Compressor/MultibandCompressorContainer.h"

using namespace quarzel::ui_test;

namespace
{
// The band parameters of the test host in list order: per band lower and upper threshold, then
// (with ratios) lower and upper ratio.
std::vector<Parameter*> bandParameters(DynamicsTestHost& host, bool withRatios)
{
    std::vector<Parameter*> list;
    for (const std::string band : {"Low", "Mid", "High"})
    {
        list.push_back(host.parameter(band + "LowerThreshold"));
        list.push_back(host.parameter(band + "UpperThreshold"));
        if (withRatios)
        {
            list.push_back(host.parameter(band + "LowerRatio"));
            list.push_back(host.parameter(band + "UpperRatio"));
        }
    }
    return list;
}
} // namespace

// Six parameters: two per band in order, style 0; twelve: four per band, style 1; eight: two
// per band, the last two unused; fewer than six leave the missing ones empty.
TEST(MultibandCompressorContainer, SplitsTheListAmongTheBands)
{
    DynamicsTestHost host;
    const auto six = bandParameters(host, false);
    const auto twelve = bandParameters(host, true);
    auto eight = six;
    eight.push_back(host.parameter("Threshold"));
    eight.push_back(host.parameter("Ratio"));
    const std::vector<Parameter*> three(six.begin(), six.begin() + 3);

    struct Case
    {
        std::vector<Parameter*> list;
        std::size_t perBand;
        MultibandCompressorBandContainer::UIStyle style;
    };
    for (const auto& c : std::vector<Case>{{six, 2, MultibandCompressorBandContainer::StyleThresholds},
                                           {twelve, 4, MultibandCompressorBandContainer::StyleRatios},
                                           {eight, 2, MultibandCompressorBandContainer::StyleThresholds},
                                           {three, 2, MultibandCompressorBandContainer::StyleThresholds}})
    {
        SCOPED_TRACE(c.list.size());
        MultibandCompressorContainer control(host.display("CompressorDisplay"), c.list, "multiband");
        EXPECT_EQ(control.uiStyle, c.style);
        EXPECT_TRUE(control.alwaysUpdate);
        ASSERT_EQ(control.bands.size(), 3u);
        const char* titles[] = {"LOW", "MID", "HIGH"};
        for (std::size_t b = 0; b < 3; ++b)
        {
            auto* band = control.bands[b];
            EXPECT_EQ(band->getTitle(), titles[b]);
            auto entry = [&](std::size_t i) { return b * c.perBand + i < c.list.size() ? c.list[b * c.perBand + i] : nullptr; };
            EXPECT_EQ(band->lowerThreshold, entry(0));
            EXPECT_EQ(band->upperThreshold, entry(1));
            EXPECT_EQ(band->lowerRatio, c.perBand == 4 ? entry(2) : nullptr);
            EXPECT_EQ(band->upperRatio, c.perBand == 4 ? entry(3) : nullptr);
            EXPECT_EQ(band->style, c.style);
            // The look follows the style only once the owner asks for it.
            EXPECT_FALSE(band->ratioLines);
        }
        control.attach(host.state());
        control.update();
    }
}

struct SoloCase
{
    std::function<void(MultibandCompressorContainer&)> apply;
    std::vector<bool> muted;
    std::vector<bool> soloed;
};

TEST(MultibandCompressorContainer, SoloIsExclusiveAndCombinesWithMute)
{
    DynamicsTestHost host;
    const std::vector<std::pair<const char*, SoloCase>> cases{
        {"solo mid", {[](auto& c) { c.setBandSolo(1, true); }, {true, false, true}, {false, true, false}}},
        {"solo mid then off",
         {[](auto& c) {
              c.setBandSolo(1, true);
              c.setBandSolo(1, false);
          },
          {false, false, false},
          {false, false, false}}},
        {"solo low then high",
         {[](auto& c) {
              c.setBandSolo(0, true);
              c.setBandSolo(2, true);
          },
          {true, true, false},
          {false, false, true}}},
        {"mid before high", {[](auto& c) { c.setupAllBandSolo(false, true, true); }, {true, false, true}, {false, true, false}}},
        {"low first", {[](auto& c) { c.setupAllBandSolo(true, true, false); }, {false, true, true}, {true, false, false}}},
        // Clearing goes through HIGH: LOW keeps its own solo flag, but silences no band.
        {"none",
         {[](auto& c) {
              c.setBandSolo(0, true);
              c.setupAllBandSolo(false, false, false);
          },
          {false, false, false},
          {true, false, false}}},
        {"mute with solo",
         {[](auto& c) {
              c.setBandMute(1, true);
              c.setBandSolo(1, true);
          },
          {true, true, true},
          {false, true, false}}},
        {"outside the bands", {[](auto& c) { c.setBandSolo(3, true); c.setBandMute(-1, true); }, {false, false, false}, {false, false, false}}},
    };
    for (const auto& [name, c] : cases)
    {
        SCOPED_TRACE(name);
        MultibandCompressorContainer control(host.display("CompressorDisplay"), bandParameters(host, false), "mb");
        c.apply(control);
        EXPECT_EQ(control.getMuteValue(), c.muted);
        for (std::size_t b = 0; b < 3; ++b)
            EXPECT_EQ(control.bands[b]->solo, c.soloed[b]) << b;
    }
}

// State flags change the look only when the owner computes it; threshold visibility
// recomputes every band at once.
TEST(MultibandCompressorContainer, BandLooksFollowComputedState)
{
    DynamicsTestHost host;
    MultibandCompressorContainer control(host.display("CompressorDisplay"), bandParameters(host, false), "mb");
    control.setBandMute(0, true);
    control.setBandCompressorState(1, false);
    EXPECT_EQ(control.getMuteValue(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(control.bands[0]->levelGreyed);
    EXPECT_TRUE(control.bands[1]->thresholdsShown);
    control.computeBandDatas();
    EXPECT_TRUE(control.bands[0]->levelGreyed);
    EXPECT_TRUE(control.bands[0]->thresholdsGreyed);
    EXPECT_FALSE(control.bands[1]->thresholdsShown);
    EXPECT_TRUE(control.bands[1]->repaintPending.load());

    control.setBandMute(0, false);
    control.setSpecificThresholdVisibility(2, 1, false);
    EXPECT_FALSE(control.bands[2]->thresholdVisibility[1]);
    EXPECT_TRUE(control.bands[2]->thresholdVisibility[0]);
    EXPECT_FALSE(control.bands[0]->levelGreyed) << "every band recomputed";
    control.setSpecificThresholdVisibility(2, 5, true); // no such threshold: nothing
}

TEST(MultibandCompressorContainer, BandsShareTheWholeArea)
{
    TestFrame frame;
    MultibandCompressorContainer control(nullptr, {}, "mb");
    frame.hold(control, {0, 0, 300, 150});
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(control.bands[static_cast<std::size_t>(b)]->getBounds(), juce::Rectangle<int>(100 * b, 0, 100, 150));
    EXPECT_FALSE(control.titleLabel.isVisible()) << "the bands' titles take its place";
    control.setDisplayTitleInBands(false);
    EXPECT_FALSE(control.bands[1]->displayTitle);
    control.setMainColor(Varnik::red);
    control.setBandColour(2, Varnik::green);
    control.setBandColour(7, Varnik::yellow);
    EXPECT_EQ(control.bands[0]->view->mainColor, Varnik::red);
    EXPECT_EQ(control.bands[2]->view->mainColor, Varnik::green);
    EXPECT_EQ(control.getMainColor(), Varnik::blue) << "the container's own colour stays";
    control.setIsGrey(true);
    control.setBandGrey(1, false);
    EXPECT_TRUE(control.isGrey);
    EXPECT_TRUE(control.bands[0]->view->isGrey);
    EXPECT_FALSE(control.bands[1]->view->isGrey);
}

// Band i reads feedback values 2i and 2i + 1 on the tick; a display with too few values feeds
// no band.
TEST(MultibandCompressorContainer, BandsReadTheirTwoFeedbackValues)
{
    DynamicsTestHost host;
    MultibandCompressorContainer control(host.display("CompressorDisplay"), bandParameters(host, false), "mb");
    control.attach(host.state());
    for (int slot = 0; slot < 6; ++slot)
        host.publish("CompressorDisplay", slot, -10.0f * static_cast<float>(slot));
    control.update();
    EXPECT_EQ(control.bands[1]->view->levels[0], -20.0f);
    EXPECT_EQ(control.bands[1]->view->levels[1], -30.0f);
    EXPECT_EQ(control.bands[2]->view->levels[1], -50.0f);
    // A NaN is a change too; it paints as an empty bar.
    host.publish("CompressorDisplay", 3, std::nanf(""));
    control.update();
    EXPECT_TRUE(std::isnan(control.bands[1]->view->levels[1]));
    control.setSize(300, 120);
    const auto image = paint(control);
    const auto& bandView = *control.bands[1]->view;
    const auto bottom = bandView.getBoundsInParent().translated(100, 0).getBottomLeft() + juce::Point<int>(bandView.getWidth() / 2, -3);
    EXPECT_FALSE(near(image.getPixelAt(bottom.x, bottom.y), Varnik::green));

    MultibandCompressorContainer unfed(host.display("ShortDisplay"), bandParameters(host, false), "mb");
    unfed.attach(host.state());
    host.publish("ShortDisplay", 0, -12.0f);
    unfed.update();
    for (auto* band : unfed.bands)
    {
        EXPECT_EQ(band->feedbackValues, nullptr);
        EXPECT_EQ(band->view->levels[0], 0.0f);
    }
}

// One band, 60 pixels of scale for 60 dB: lower threshold -40, upper -20 (host defaults).
class BandViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.hold(control, {0, 0, 300, 200});
        // As the editor does: the delegate first, so attach hands it to the bands.
        control.delegate = &delegate;
        control.attach(host.state());
        frame.enableMouse();
        view().setSize(100, 60);
    }

    MultibandCompressorBandView& view() { return *control.bands[0]->view; }
    juce::Point<float> atDb(float dB) const { return {50.0f, -dB}; }

    DynamicsTestHost host;
    TestFrame frame;
    MultibandCompressorContainer control{host.display("CompressorDisplay"), bandParameters(host, true), "mb"};
    RecordingDelegate delegate;
    Mouse mouse{frame};
};

// 2 dB above the upper threshold takes the upper alone; half way between both thresholds takes
// both, keeping their distance; each press is one undo step.
TEST_F(BandViewTest, PressPicksTheThresholdsToDrag)
{
    GestureRecorder upper(host.host("LowUpperThreshold"));
    mouse.press(view(), atDb(-18.0f));
    mouse.drag(view(), atDb(-8.0f));
    mouse.release(view(), atDb(-8.0f));
    EXPECT_NEAR(host.plain("LowUpperThreshold"), -10.0f, 1e-3f);
    EXPECT_NEAR(host.plain("LowLowerThreshold"), -40.0f, 1e-3f);
    EXPECT_EQ(upper.begins, 1);
    EXPECT_EQ(upper.ends, 1);
    EXPECT_EQ(upper.valuesOutsideGestures, 0);

    mouse.press(view(), atDb(-25.0f));
    mouse.drag(view(), atDb(-30.0f));
    mouse.release(view(), atDb(-30.0f));
    EXPECT_NEAR(host.plain("LowUpperThreshold"), -15.0f, 1e-3f);
    EXPECT_NEAR(host.plain("LowLowerThreshold"), -45.0f, 1e-3f);
    EXPECT_EQ(undoSteps(host.undoManager()), 2);

    // Near the lower threshold: the lower alone.
    mouse.press(view(), atDb(-47.0f));
    mouse.drag(view(), atDb(-50.0f));
    mouse.release(view(), atDb(-50.0f));
    EXPECT_NEAR(host.plain("LowLowerThreshold"), -48.0f, 1e-3f);
    EXPECT_NEAR(host.plain("LowUpperThreshold"), -15.0f, 1e-3f);
}

// Dragging the upper threshold below the lower pulls the lower down with it, and the reverse.
TEST_F(BandViewTest, ThresholdsStayInOrder)
{
    mouse.press(view(), atDb(-20.0f));
    mouse.drag(view(), atDb(-50.0f));
    EXPECT_NEAR(host.plain("LowUpperThreshold"), -50.0f, 1e-3f);
    EXPECT_NEAR(host.plain("LowLowerThreshold"), -50.0f, 1e-3f);
    mouse.drag(view(), atDb(-70.0f));
    mouse.release(view(), atDb(-70.0f));
    EXPECT_NEAR(host.plain("LowUpperThreshold"), -60.0f, 1e-3f);
    EXPECT_NEAR(host.plain("LowLowerThreshold"), -60.0f, 1e-3f);
    EXPECT_EQ(undoSteps(host.undoManager()), 1);
    host.undoManager().undo();
    host.setPlain("LowUpperThreshold", -20.0f);
    host.setPlain("LowLowerThreshold", -40.0f);
    mouse.press(view(), atDb(-40.0f));
    mouse.drag(view(), atDb(-5.0f));
    mouse.release(view(), atDb(-5.0f));
    EXPECT_NEAR(host.plain("LowLowerThreshold"), -5.0f, 1e-3f);
    EXPECT_NEAR(host.plain("LowUpperThreshold"), -5.0f, 1e-3f);
}

TEST_F(BandViewTest, HoverAndRightClick)
{
    auto& v = view();
    mouse.move(v, atDb(-10.0f));
    EXPECT_TRUE(v.upperHover);
    EXPECT_FALSE(v.lowerHover);
    mouse.move(v, atDb(-42.0f));
    EXPECT_FALSE(v.upperHover);
    EXPECT_TRUE(v.lowerHover);
    mouse.move(v, atDb(-30.0f));
    EXPECT_TRUE(v.upperHover && v.lowerHover);

    // The band reports its two thresholds, lower first, through the container's delegate,
    // once, and moves nothing.
    mouse.press(v, atDb(-30.0f), true);
    mouse.drag(v, atDb(-5.0f));
    mouse.release(v, atDb(-5.0f));
    ASSERT_EQ(delegate.reports.size(), 1u);
    ASSERT_EQ(delegate.reports[0].size(), 2u);
    EXPECT_EQ(delegate.reports[0][0].name, "LOW LOWER THRESHOLD");
    EXPECT_EQ(delegate.reports[0][1].parameter, host.parameter("LowUpperThreshold"));
    EXPECT_FLOAT_EQ(host.plain("LowUpperThreshold"), -20.0f);
    EXPECT_FALSE(host.undoManager().canUndo());
}

// Band parameter changes and new live levels repaint on the tick only.
TEST_F(BandViewTest, ParameterChangesWaitForTheTick)
{
    auto* band = control.bands[0];
    control.update();
    ASSERT_FALSE(band->repaintPending.load());
    auto& upper = host.host("LowUpperThreshold");
    std::thread([&] { upper.setValueNotifyingHost(upper.convertTo0to1(-6.0f)); }).join();
    EXPECT_TRUE(band->repaintPending.load());
    control.update();
    EXPECT_FALSE(band->repaintPending.load());
    // Other bands did not hear it.
    EXPECT_FALSE(control.bands[1]->repaintPending.load());
}

// Style 0: upper region darker, lower brighter, at 0.4; the level bar green with an orange
// marker. Muted: regions at 0.1 and the bar in the greyed colour. Style 1 adds ratio lines: with
// an upper ratio of 4, lines 1 to 3 inside the upper region and line 4 on the top edge.
TEST_F(BandViewTest, PaintsRegionsLevelAndRatioLines)
{
    auto& v = view();
    v.setSize(100, 120);
    control.setMainColor(Varnik::blue);
    control.setUIStyleInBands(MultibandCompressorBandContainer::StyleThresholds);
    std::atomic<float> levels[2] = {{-30.0f}, {-45.0f}};
    control.bands[0]->feedbackValues = levels;
    control.update();
    // Upper -20 dB at y 40, lower -40 dB at y 80; bar 8 line widths wide around x 50 up to y 90.
    auto image = paint(v);
    const auto upper = over(juce::Colours::transparentBlack, Varnik::blue.darker(0.4f), 0.4f);
    const auto lower = over(juce::Colours::transparentBlack, Varnik::blue.brighter(0.4f), 0.4f);
    EXPECT_TRUE(near(image.getPixelAt(10, 20), upper, 4)) << image.getPixelAt(10, 20).toString();
    EXPECT_TRUE(near(image.getPixelAt(10, 100), lower, 4));
    EXPECT_EQ(image.getPixelAt(10, 60).getAlpha(), 0);
    EXPECT_TRUE(near(image.getPixelAt(50, 110), Varnik::green));
    EXPECT_TRUE(near(image.getPixelAt(50, 61), Varnik::orange)) << "marker top at -30 dB";
    EXPECT_TRUE(near(image.getPixelAt(50, 85), lower, 4)) << "above the bar";

    control.setBandMute(0, true);
    control.computeBandDatas();
    control.update();
    image = paint(v);
    EXPECT_TRUE(near(image.getPixelAt(10, 20), over(juce::Colours::transparentBlack, Varnik::blue.darker(0.4f), 0.1f), 4));
    EXPECT_TRUE(near(image.getPixelAt(50, 110), Varnik::white.darker(0.4f)));

    control.setBandMute(0, false);
    control.computeBandDatas();
    control.setUIStyleInBands(MultibandCompressorBandContainer::StyleRatios);
    host.setPlain("LowUpperRatio", 4.0f);
    control.update();
    image = paint(v);
    const auto region = Varnik::blue.darker(0.4f);
    EXPECT_TRUE(near(image.getPixelAt(10, 5), region, 4)) << "style 1 fills fully";
    // Lines at y 30, 20, 10 add white (red, which the region lacks); between them it is plain.
    auto redAround = [&](int y) {
        int red = 0;
        for (int row = y - 1; row <= y; ++row)
            red = std::max(red, static_cast<int>(image.getPixelAt(10, row).getRed()));
        return red;
    };
    for (const int y : {30, 20, 10})
        EXPECT_GT(redAround(y), region.getRed() + 5) << y;
    EXPECT_TRUE(near(image.getPixelAt(10, 25), region, 4));
    EXPECT_TRUE(near(image.getPixelAt(10, 15), region, 4));
}

static const bool multibandSheet = ControlsSheet::add(
    {"multiband compressor", 120.0f, 80.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         auto host = std::make_unique<DynamicsTestHost>(false);
         auto control = std::make_unique<MultibandCompressorContainer>(host->display("CompressorDisplay"),
                                                                       bandParameters(*host, true), "Multiband");
         control->attach(host->state());
         control->setMainColor(Varnik::mauve);
         control->setUIStyleInBands(MultibandCompressorBandContainer::StyleRatios);
         host->setPlain("MidUpperThreshold", -12.0f);
         host->setPlain("HighLowerThreshold", -50.0f);
         const float levels[] = {-24.0f, -30.0f, -14.0f, -18.0f, -40.0f, -46.0f};
         for (int slot = 0; slot < 6; ++slot)
             host->publish("CompressorDisplay", slot, levels[slot]);
         control->setBandSolo(1, true);
         control->setBandSolo(1, false);
         control->setBandMute(2, true);
         control->computeBandDatas();
         control->update();
         return std::make_unique<HostedControl>(std::move(host), std::move(control));
     },
     "library-controls"});
