#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../PadsTestHost.h"
#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/XY/XYMidiContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Two controller-like axes 0..127 and a hold switch.
class XYMidiTest : public ::testing::Test
{
protected:
    void build(bool withHold, float holdValue)
    {
        host.set("Hold", holdValue);
        host.set("CcX", 30.0f);
        host.set("CcY", 90.0f);
        // Into the tree now, so that no later undo step picks them up.
        host.state.copyState();
        host.undoManager.clearUndoHistory();
        pad = withHold ? std::make_unique<XYMidiContainer>(&x, &y, &hold, "pad")
                       : std::make_unique<XYMidiContainer>(&x, &y, "pad");
        frame.hold(*pad, {0, 0, 160, 160});
        pad->attach(host.state);
        pad->delegate = &delegate;
        pad->update();
        frame.enableMouse();
    }

    juce::Point<float> at(float px, float py) const
    {
        const auto& v = *pad->view;
        return {px * static_cast<float>(v.getWidth()), (1.0f - py) * static_cast<float>(v.getHeight())};
    }

    Parameter x{0, "CcX", 0.0f, 127.0f, 64.0f, UnitInteger, {}, 1.0f};
    Parameter y{1, "CcY", 0.0f, 127.0f, 64.0f, UnitInteger, {}, 1.0f};
    Parameter hold{2, "Hold", 0.0f, 1.0f, 1.0f, UnitOnOff, {FlagStepped}, 1.0f};
    ParameterHost host{{&x, &y, &hold}};
    TestFrame frame;
    std::unique_ptr<XYMidiContainer> pad;
    RecordingDelegate delegate;
    Mouse mouse{frame};
};
} // namespace

TEST(XYMidiView, ShowsItsCursorAlwaysAsACrosshairHoldsAndComesHomeToTheCentre)
{
    XYMidiView view;
    EXPECT_FALSE(view.drawOnlyWhileDragging);
    EXPECT_FALSE(view.isFilled);
    EXPECT_TRUE(view.showCursor);
    EXPECT_TRUE(view.hold);
    EXPECT_FLOAT_EQ(view.homeX, 0.5f);
    EXPECT_FLOAT_EQ(view.homeY, 0.5f);
}

TEST_F(XYMidiTest, WithoutAHoldParameterThePadKeepsItsPosition)
{
    build(false, 0.0f);
    EXPECT_EQ(pad->holdButton, nullptr);
    auto& v = *pad->view;
    mouse.press(v, at(0.2f, 0.2f));
    mouse.drag(v, at(0.75f, 0.25f));
    mouse.release(v, at(0.75f, 0.25f));
    EXPECT_NEAR(host.plain("CcX"), 0.75f * 127.0f, 1.0f);
    EXPECT_NEAR(host.plain("CcY"), 0.25f * 127.0f, 1.0f);
    EXPECT_TRUE(v.hold);
    EXPECT_EQ(undoSteps(host.undoManager), 1);
}

// Hold off at attach: opening leaves the values alone; a release then returns the pad to the
// centre, both parameters to the middle of their ranges.
TEST_F(XYMidiTest, HoldOffAtAttachReturnsToTheCentreOnRelease)
{
    build(true, 0.0f);
    auto& v = *pad->view;
    EXPECT_FALSE(v.hold);
    EXPECT_FLOAT_EQ(host.plain("CcX"), 30.0f);
    EXPECT_FLOAT_EQ(host.plain("CcY"), 90.0f);
    EXPECT_FALSE(host.undoManager.canUndo());
    mouse.press(v, at(0.9f, 0.9f));
    mouse.release(v, at(0.9f, 0.9f));
    EXPECT_FLOAT_EQ(host.plain("CcX"), 63.5f);
    EXPECT_FLOAT_EQ(host.plain("CcY"), 63.5f);
    EXPECT_FLOAT_EQ(v.xValue.load(), 0.5f);
    EXPECT_EQ(undoSteps(host.undoManager), 1);
}

// Hold on keeps the released position; switching it off brings the pad home on the next tick,
// not in the listener.
TEST_F(XYMidiTest, TurningHoldOffCentresThePadOnTheNextTick)
{
    build(true, 1.0f);
    auto& v = *pad->view;
    ASSERT_TRUE(v.hold);
    mouse.press(v, at(0.6f, 0.7f));
    mouse.release(v, at(0.6f, 0.7f));
    EXPECT_NEAR(host.plain("CcX"), 0.6f * 127.0f, 1.0f);
    EXPECT_NEAR(host.plain("CcY"), 0.7f * 127.0f, 1.0f);
    // Moved to (0.9, 0.1) by the host; then hold goes off.
    host.set("CcX", 0.9f * 127.0f);
    host.set("CcY", 0.1f * 127.0f);
    EXPECT_FLOAT_EQ(v.xValue.load(), 0.9f);
    host.set("Hold", 0.0f);
    EXPECT_TRUE(pad->holdChanged.load());
    EXPECT_NEAR(host.plain("CcX"), 0.9f * 127.0f, 1.0f);
    pad->update();
    EXPECT_FALSE(v.hold);
    EXPECT_FLOAT_EQ(host.plain("CcX"), 63.5f);
    EXPECT_FLOAT_EQ(host.plain("CcY"), 63.5f);
    EXPECT_FLOAT_EQ(v.yValue.load(), 0.5f);
    // Switching hold on again moves nothing.
    host.set("CcX", 10.0f);
    host.set("Hold", 1.0f);
    pad->update();
    EXPECT_TRUE(v.hold);
    EXPECT_FLOAT_EQ(host.plain("CcX"), 10.0f);
    // The switch shows the hold parameter.
    EXPECT_TRUE(pad->holdButton->button->getToggleState());
}

// The switch: the bottom-right tenth of the pad's width and 15% of its height; its clicks write
// the hold parameter; a right click reports the two axes only.
TEST_F(XYMidiTest, HoldSwitchInTheCornerAndRightClickReportsTheAxes)
{
    build(true, 1.0f);
    const float l = pad->getLeftMargin(), t = pad->getTopMargin() + pad->titleHeight;
    const float w = 160.0f - (l + pad->getRightMargin());
    const float h = 160.0f - (pad->getTopMargin() + pad->getBottomMargin()) - pad->titleHeight;
    EXPECT_EQ(pad->holdButton->getBounds(),
              juce::Rectangle<int>(static_cast<int>(l + w - 0.1f * w), static_cast<int>(t + h - 0.15f * h),
                                   static_cast<int>(0.1f * w), static_cast<int>(0.15f * h)));
    EXPECT_EQ(pad->holdButton->buttonLook.onText, "HOLD");
    EXPECT_EQ(pad->holdButton->buttonLook.offText, "HOLD");
    EXPECT_FALSE(pad->holdButton->displayTitle);
    EXPECT_EQ(pad->holdButton->button->getBounds(), pad->holdButton->getLocalBounds());

    auto& b = *pad->holdButton->button;
    mouse.click(b, b.getLocalBounds().getCentre().toFloat());
    EXPECT_FLOAT_EQ(host.plain("Hold"), 0.0f);

    mouse.click(pad->titleLabel, {2.0f, 2.0f}, true);
    mouse.click(b, b.getLocalBounds().getCentre().toFloat(), true);
    EXPECT_FLOAT_EQ(host.plain("Hold"), 0.0f);
    ASSERT_EQ(delegate.reports.size(), 2u);
    for (const auto& report : delegate.reports)
    {
        ASSERT_EQ(report.size(), 2u);
        EXPECT_EQ(report[0].parameter, &x);
        EXPECT_EQ(report[1].parameter, &y);
    }

    // With the content area 200 by 100 at the origin.
    pad->setUseMargins(false, false, false, false);
    pad->setDisplayTitle(false);
    pad->setSize(200, 100);
    EXPECT_EQ(pad->holdButton->getBounds(), juce::Rectangle<int>(180, 85, 20, 15));
}

// The cursor is drawn without a drag: the main-colour dot at the values' position on white
// crosshair lines, no wash.
TEST_F(XYMidiTest, PaintsTheCursorAtRest)
{
    build(true, 1.0f);
    pad->setMainColor(Varnik::green);
    auto& v = *pad->view;
    const auto image = paint(*pad);
    const float px = 30.0f / 127.0f * static_cast<float>(v.getWidth());
    const float py = (1.0f - 90.0f / 127.0f) * static_cast<float>(v.getHeight());
    const auto dot = v.getPosition() + juce::Point<int>(static_cast<int>(px), static_cast<int>(py));
    EXPECT_TRUE(near(image.getPixelAt(dot.x, dot.y), Varnik::green, 6));
    // Crosshair, away from the dot: white at alpha 0.3 over nothing.
    const auto line = juce::Colours::transparentBlack.overlaidWith(juce::Colours::white.withAlpha(0.3f));
    const int farX = v.getX() + (px < static_cast<float>(v.getWidth()) / 2.0f ? v.getWidth() - 12 : 12);
    EXPECT_GT(shareOf(image, {farX, dot.y - 1, 1, 3}, line, 8), 0.3f);
    // No wash in the empty corner.
    EXPECT_EQ(coverage(image, {farX - 3, v.getY() + 4, 3, 3}), 0.0f);
}

static const bool xyMidiSheet = ControlsSheet::add(
    {"xy midi pad", 60.0f, 60.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         std::vector<std::unique_ptr<Parameter>> owned;
         owned.push_back(std::make_unique<Parameter>(0, "CcX", 0.0f, 127.0f, 40.0f, UnitInteger,
                                                     std::vector<ParameterFlags>{}, 1.0f));
         owned.push_back(std::make_unique<Parameter>(1, "CcY", 0.0f, 127.0f, 90.0f, UnitInteger,
                                                     std::vector<ParameterFlags>{}, 1.0f));
         owned.push_back(std::make_unique<Parameter>(2, "Hold", 0.0f, 1.0f, 1.0f, UnitOnOff,
                                                     std::vector<ParameterFlags>{FlagStepped}, 1.0f));
         auto holder = std::make_unique<PadsSheetHolder<XYMidiContainer>>(std::move(owned));
         auto* h = holder.get();
         h->setControl(std::make_unique<XYMidiContainer>(h->get(0), h->get(1), h->get(2), "XY Midi"));
         h->control->attach(h->host->state);
         h->control->setMainColor(Varnik::green);
         h->control->update();
         return holder;
     },
     "library-controls"});
