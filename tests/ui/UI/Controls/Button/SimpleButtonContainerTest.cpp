/*
 * Checks a button control that acts as a trigger rather than as an editor of a value. The tests
 * place it in a frame and look at its caption, its bounds and its painted pixels, then send mouse
 * clicks to the inner button. Left and right clicks travel through two separate delegates, each
 * with its own recorder, and a sheet entry registers the control for drawing.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/Button/SimpleButtonContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Keeps one entry per call, repeats included, so the list's size is the number of clicks reported.
struct Clicks : SimpleButtonContainerDelegate
{
    void onButtonClicked(UIContainer* container) override { clicked.push_back(container); }
    std::vector<UIContainer*> clicked;
};
} // namespace

// The caption keeps the title's letter case; the button fills the control inside its margins.
TEST(SimpleButtonContainer, CaptionAndLayout)
{
    TestFrame frame;
    Parameter p(0, "Reset", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f);
    SimpleButtonContainer control(&p, "Reset all");
    frame.hold(control, {0, 0, 90, 40});
    EXPECT_EQ(control.button->getButtonText(), "Reset all");
    EXPECT_FALSE(control.displayTitle);
    EXPECT_FALSE(control.titleLabel.isVisible());
    const float l = control.getLeftMargin(), t = control.getTopMargin();
    EXPECT_EQ(control.button->getBounds(),
              juce::Rectangle<int>(static_cast<int>(l), static_cast<int>(t),
                                   static_cast<int>(90.0f - l - control.getRightMargin()),
                                   static_cast<int>(40.0f - t - control.getBottomMargin())));
    control.setMainColor(Varnik::red);
    control.setIsGrey(true);
    // Colour and grey state are read from the look, which shows that the container's setters pass
    // them on.
    EXPECT_EQ(control.look.mainColor, Varnik::red);
    EXPECT_TRUE(control.look.isGrey);
    // Binds to nothing.
    FakeHostProcessor host;
    control.attach(host.state);
    // Attaching must not leave an undo step behind.
    EXPECT_FALSE(host.undoManager.canUndo());
}

// A left click reaches the click delegate once; without one nothing happens; a right click
// goes to the value entry only.
TEST(SimpleButtonContainer, ClicksGoToTheDelegate)
{
    TestFrame frame;
    Parameter p(0, "Reset", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f);
    SimpleButtonContainer control(&p, "Reset");
    frame.hold(control, {0, 0, 90, 40});
    frame.enableMouse();
    Mouse mouse(frame);
    const auto centre = control.button->getLocalBounds().getCentre().toFloat();
    // No delegate is set yet, so this click passes the test simply by not crashing.
    mouse.click(*control.button, centre);

    Clicks clicks;
    RecordingDelegate rightClicks;
    control.setDelegate(&clicks);
    control.delegate = &rightClicks;
    mouse.click(*control.button, centre);
    ASSERT_EQ(clicks.clicked.size(), 1u);
    EXPECT_EQ(clicks.clicked[0], &control);
    mouse.click(*control.button, centre, true);
    // Still 1 from the left click: the right click must not count as a press of the button.
    EXPECT_EQ(clicks.clicked.size(), 1u);
    ASSERT_EQ(rightClicks.reports.size(), 1u);
    EXPECT_EQ(rightClicks.reports[0][0].parameter, &p);
}

TEST(SimpleButtonContainer, PaintsThePillInTheMainColour)
{
    TestFrame frame;
    // The control must also work without a parameter, as the caption comes from the second
    // argument.
    SimpleButtonContainer control(nullptr, "Go");
    frame.hold(control, {0, 0, 90, 40});
    control.setMainColor(Varnik::green);
    const auto image = paint(control);
    // The sample starts half the button's height in from the left, past the rounded end. Of its 9
    // pixels at least 8 must match, since 7 / 9 is about 0.78 and falls short of 0.8.
    const auto b = control.button->getBounds();
    // Left of the centred caption: the fill.
    EXPECT_GT(shareOf(image, {b.getX() + b.getHeight() / 2, b.getCentreY() - 1, 3, 3}, Varnik::green, 4), 0.8f);
    // The strip above the top margin must stay empty, so the button doesn't paint outside its
    // bounds there.
    EXPECT_EQ(coverage(image, {0, 0, 90, static_cast<int>(control.getTopMargin())}), 0.0f);
}

static const bool simpleButtonSheet = ControlsSheet::add(
    {"simple button", 40.0f, 24.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         auto control = std::make_unique<SimpleButtonContainer>(nullptr, "Reset");
         control->setMainColor(Varnik::mauve);
         return control;
     },
     "library-controls"});
