/*
 * Exercises UIContainer, and at the end the plainer UIView, through BoxContainer, a subclass with
 * one child widget. Most tests place a control in a TestFrame, which supplies the metrics that
 * decide title band, margins and fonts, then change a setting and read the layout back. The
 * RightClick fixture sends presses through a Mouse and reads what reaches a RecordingDelegate. The
 * paint tests render a control to an image and sample pixels. Two controls are also registered
 * with ControlsSheet while the program's static objects are set up, apart from the tests.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/UIContainer.h"
#include "UI/Controls/UIView.h"

using namespace quarzel::ui_test;

namespace
{
// A control with one child widget that counts its own presses.
class BoxContainer : public UIContainer
{
public:

    // Counts in mouseDown without passing the press on, so a report that reaches the delegate does
    // not depend on the child's help.
    struct Widget : juce::Component
    {
        void mouseDown(const juce::MouseEvent&) override { ++presses; }
        int presses = 0;
    };

    void attach(juce::AudioProcessorValueTreeState&) override { ++attaches; }
    void resized() override
    {
        UIContainer::resized();
        // Must follow the base call, because titleHeight is read here and the widget has to start
        // below the band of the current layout. The float rectangle is rounded to whole pixels
        // only at the end.
        widget.setBounds(juce::Rectangle<float>(getLeftMargin(), titleHeight + getTopMargin(),
                                                getWidth() - getLeftMargin() - getRightMargin(),
                                                getHeight() - titleHeight - getTopMargin() - getBottomMargin())
                             .toNearestInt());
    }

    Widget widget;
    int attaches = 0;

    BoxContainer(ParameterBase* p, std::string title) : UIContainer(p, std::move(title)) { addAndMakeVisible(widget); }
};
} // namespace

TEST(UIContainer, DisplayFormOfParameterNames)
{
    // Each capital after the first character gets a space before it, then all letters are raised.
    // "ABCvalue" splits before B and C but not before the lower-case v, which gives "A B CVALUE".
    // "osc2Level" shows that a digit starts no new word, and the empty name stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"FilterCutoff", "FILTER CUTOFF"}, {"LfoFreeRate", "LFO FREE RATE"}, {"Volume", "VOLUME"},
        {"ABCvalue", "A B CVALUE"},        {"", ""},                          {"osc2Level", "OSC2 LEVEL"},
    };
    for (const auto& [name, display] : cases)
        EXPECT_EQ(UIContainer::convertStringForDisplay(name), display) << name;
}

TEST(UIContainer, TitlesAreUpperCase)
{
    // A null parameter is allowed: title, label and colour work without one. The hyphen and the
    // space pass through unchanged, so a title is only raised in case, not split as a parameter
    // name is.
    BoxContainer control(nullptr, "Cut-off Freq");
    EXPECT_EQ(control.getTitle(), "CUT-OFF FREQ");
    EXPECT_EQ(control.titleLabel.getText(), "CUT-OFF FREQ");
    control.setTitle("drive");
    EXPECT_EQ(control.titleLabel.getText(), "DRIVE");
    EXPECT_EQ(control.titleLabel.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ(control.mainColor, Varnik::blue);
    EXPECT_EQ(control.titleHeight, 24.0f);
}

TEST(UIContainer, TitleBandAndMarginsFollowTheEditorsMetrics)
{
    for (const float height : {minimumEditorHeight, defaultEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        TestFrame frame(height);
        BoxContainer control(nullptr, "title");
        frame.hold(control, {0, 0, 120, 200});
        const auto& m = frame.metrics;
        // Scale of the editor against a height of 360. The band comes to about 16.67 x a, so a
        // control 25 high belongs to a = 1.5, and one 30 high to a = 1.8.
        const float a = height / 360.0f;
        // The title band is 1.2 value-font heights: 1.2 x 20a x 250/360.
        EXPECT_NEAR(control.getLabelHeight(), 1.2f * 20.0f * a * 250.0f / 360.0f, 1e-3f);
        EXPECT_EQ(control.titleHeight, control.getLabelHeight());
        // The label's height is cut to whole pixels while titleHeight keeps its fraction, so the
        // font in the next check follows the uncut value.
        EXPECT_EQ(control.titleLabel.getHeight(), static_cast<int>(control.titleHeight));
        EXPECT_NEAR(control.titleLabel.getFont().getHeight(), 0.8f * control.titleHeight, 1e-3f);
        EXPECT_EQ(control.titleLabel.getFont().getTypefaceName(), "Oswald");
        EXPECT_EQ(control.getLeftMargin(), m.getHorizontalMargin());
        EXPECT_EQ(control.getTopMargin(), m.getVerticalMargin());
        // With two arguments the first governs left and right together and the second the vertical
        // margins.
        control.setUseMargins(false, true);
        EXPECT_EQ(control.getLeftMargin(), 0.0f);
        EXPECT_EQ(control.getRightMargin(), 0.0f);
        EXPECT_EQ(control.getBottomMargin(), m.getVerticalMargin());
        // The four-argument form sets the sides separately: left stays on while right and top drop
        // to 0.
        control.setUseMargins(true, false, false, true);
        EXPECT_EQ(control.getLeftMargin(), m.getHorizontalMargin());
        EXPECT_EQ(control.getRightMargin(), 0.0f);
        EXPECT_EQ(control.getTopMargin(), 0.0f);
        // The expected x is rounded, not cut, to match toNearestInt() in BoxContainer::resized().
        EXPECT_EQ(control.widget.getX(), static_cast<int>(std::lround(m.getHorizontalMargin())));
    }
}

TEST(UIContainer, MovingToAnotherEditorLaysOutAgain)
{
    TestFrame small(minimumEditorHeight), large(maximumEditorHeight);
    BoxContainer control(nullptr, "title");
    small.hold(control, {0, 0, 100, 100});
    const float smallBand = control.titleHeight;
    // Same bounds as in the first frame, so a size change cannot be what triggers the new layout.
    // The control has to react to the metrics of its new editor.
    large.hold(control, {0, 0, 100, 100});
    EXPECT_GT(control.titleHeight, smallBand);
    EXPECT_NEAR(control.titleHeight, 1.2f * 25.0f, 1e-3f);
}

TEST(UIContainer, HiddenTitleHasNoBand)
{
    TestFrame frame;
    BoxContainer control(nullptr, "title");
    frame.hold(control, {0, 0, 100, 100});
    control.setDisplayTitle(false);
    EXPECT_FALSE(control.titleLabel.isVisible());
    // Both values must fall to 0: subclasses place their content from titleHeight, as BoxContainer
    // does, and would otherwise leave an empty strip.
    EXPECT_EQ(control.getLabelHeight(), 0.0f);
    EXPECT_EQ(control.titleHeight, 0.0f);
    // Shown again: laid out at once with the band of the editor's metrics.
    control.setDisplayTitle(true);
    EXPECT_TRUE(control.titleLabel.isVisible());
    EXPECT_NEAR(control.titleHeight, 25.0f, 1e-3f);
    EXPECT_EQ(control.titleLabel.getHeight(), 25);
}

TEST(UIContainer, GreyStateWaitsForTheTick)
{
    TestFrame frame;
    BoxContainer control(nullptr, "title");
    frame.hold(control, {0, 0, 100, 100});
    const auto before = control.titleLabel.findColour(juce::Label::textColourId);
    // Only records the wish: the flag is set at once, but the label keeps its colour until
    // checkState() applies it and clears stateChanged.
    control.setIsGrey(true);
    EXPECT_TRUE(control.isGrey);
    EXPECT_EQ(control.titleLabel.findColour(juce::Label::textColourId), before);
    control.checkState();
    EXPECT_EQ(control.titleLabel.findColour(juce::Label::textColourId), juce::Colours::white.withAlpha(0.4f));
    EXPECT_FALSE(control.stateChanged);
    // Nothing pending: a second tick changes nothing.
    control.titleLabel.setColour(juce::Label::textColourId, juce::Colours::red);
    // The red set by hand acts as a marker. If checkState() wrote the colour on every tick, it
    // would be overwritten here.
    control.checkState();
    EXPECT_EQ(control.titleLabel.findColour(juce::Label::textColourId), juce::Colours::red);
    control.setMainColor(Varnik::orange);
    control.setIsGrey(false);
    control.checkState();
    // Pure white, never the main colour.
    EXPECT_EQ(control.titleLabel.findColour(juce::Label::textColourId), juce::Colours::white);
}

// Holds one control bound to FilterCutoff and a delegate that records reports. The order of the
// members matters: the control takes its parameter from the fixture and the mouse is built on the
// frame, so both sources are declared first and destroyed last.
class RightClick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.hold(control, {10, 10, 120, 160});
        frame.enableMouse();
        control.delegate = &delegate;
    }

    ProductFixture fixture;
    TestFrame frame;
    BoxContainer control{fixture.parameter("FilterCutoff"), "Cutoff"};
    RecordingDelegate delegate;
    Mouse mouse{frame};
};

TEST_F(RightClick, IsReportedOnceWhereverItLands)
{
    struct Where
    {
        const char* name;
        juce::Component* target;
        juce::Point<float> at;
    };
    // One spot on each kind of surface: the child widget, the title label, and the container
    // itself, where x = 1 lies left of the widget inside the margin.
    const Where places[] = {
        {"widget", &control.widget, {20, 20}},
        {"title", &control.titleLabel, {30, 5}},
        {"margin", &control, {1, 100}},
    };
    for (const auto& where : places)
    {
        SCOPED_TRACE(where.name);
        // Cleared for each spot, so a size of 1 below means exactly one report per click. A press
        // that was reported by both child and container would give 2.
        delegate.reports.clear();
        mouse.click(*where.target, where.at, true);
        ASSERT_EQ(delegate.reports.size(), 1u);
        // A report is itself a list, here with one entry. The sizes are asserted, not just
        // expected, because the lines below index into them.
        ASSERT_EQ(delegate.reports[0].size(), 1u);
        EXPECT_EQ(delegate.reports[0][0].name, "CUTOFF");
        EXPECT_EQ(delegate.reports[0][0].parameter, fixture.parameter("FilterCutoff"));
        EXPECT_FALSE(delegate.reports[0][0].hasCustomRange);
    }
    // The widget still gets its own press.
    EXPECT_EQ(control.widget.presses, 1);
}

TEST_F(RightClick, LeftPressesReportNothing)
{
    mouse.click(control.widget, {20, 20});
    mouse.click(control, {1, 100});
    EXPECT_TRUE(delegate.reports.empty());
    EXPECT_EQ(control.widget.presses, 1);
}

TEST_F(RightClick, EmptyTitleReportsTheDisplayForm)
{
    // With no title to show, the name is built from the parameter's own name, "FilterCutoff", by
    // the same word splitting as in DisplayFormOfParameterNames.
    control.setTitle("");
    mouse.click(control.widget, {20, 20}, true);
    ASSERT_EQ(delegate.reports.size(), 1u);
    EXPECT_EQ(delegate.reports[0][0].name, "FILTER CUTOFF");
}

TEST_F(RightClick, NeedsADelegateAndAParameter)
{
    // Takes away one requirement at a time: first the delegate with the parameter in place, then
    // the parameter with the delegate back. The single check at the end covers both clicks.
    control.delegate = nullptr;
    mouse.click(control.widget, {20, 20}, true);
    control.delegate = &delegate;
    control.setParameter(nullptr);
    mouse.click(control.widget, {20, 20}, true);
    EXPECT_TRUE(delegate.reports.empty());
}

TEST_F(RightClick, DisplayOnlyParametersReportNoModelParameter)
{
    // A ParameterUI still supplies the name, but the entry's parameter is null, so a delegate has
    // to test that pointer before using it.
    ParameterUI meter(99, "OutputPeak", 1);
    control.setParameter(&meter);
    control.setTitle("");
    mouse.click(control.widget, {20, 20}, true);
    ASSERT_EQ(delegate.reports.size(), 1u);
    EXPECT_EQ(delegate.reports[0][0].name, "OUTPUT PEAK");
    EXPECT_EQ(delegate.reports[0][0].parameter, nullptr);
}

TEST_F(RightClick, ANestedControlWithADelegateReportsAlone)
{
    BoxContainer inner(fixture.parameter("FilterResonance"), "Res");
    // Nested inside the outer control's widget, so a press on the inner widget lies within both
    // containers.
    control.widget.addAndMakeVisible(inner);
    inner.setBounds(0, 0, 60, 60);
    mouse.click(inner.widget, {5, 5}, true);
    // No delegate on the inner control: the outer one reports.
    ASSERT_EQ(delegate.reports.size(), 1u);
    EXPECT_EQ(delegate.reports[0][0].name, "CUTOFF");
    RecordingDelegate innerDelegate;
    inner.delegate = &innerDelegate;
    mouse.click(inner.widget, {5, 5}, true);
    // Still 1, left from the first click: once the inner control has a delegate, the outer one
    // stays silent.
    EXPECT_EQ(delegate.reports.size(), 1u);
    ASSERT_EQ(innerDelegate.reports.size(), 1u);
    EXPECT_EQ(innerDelegate.reports[0][0].name, "RES");
}

namespace
{
// Control with link lines and an icon, as the sheet shows them.
std::unique_ptr<juce::Component> linkedIconControl()
{
    auto control = std::make_unique<BoxContainer>(nullptr, "linked");
    control->linkLines = {true, true};
    control->setIconPath(new TriangleWaveformPath());
    return control;
}

// The constant exists only so that add() runs during static initialisation. The lambda is stored
// and builds a new control when it is called.
[[maybe_unused]] const bool containerEntry = ControlsSheet::add({"UIContainer", 40.0f, 60.0f, [](ProductFixture&) {
    auto control = std::make_unique<BoxContainer>(nullptr, "title");
    control->linkLines = {true, true};
    return std::unique_ptr<juce::Component>(std::move(control));
}});
[[maybe_unused]] const bool iconEntry =
    ControlsSheet::add({"UIContainer icon", 40.0f, 60.0f, [](ProductFixture&) { return linkedIconControl(); }});
} // namespace

TEST(UIContainerPaint, LinkLinesSitMidwayBelowTheTitle)
{
    for (const float height : {defaultEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        TestFrame frame(height);
        BoxContainer control(nullptr, "title");
        control.setMainColor(Varnik::orange);
        // Left line only, so the empty right edge proves that the two flags act separately.
        control.linkLines = {true, false};
        frame.hold(control, {0, 0, 100, 200});
        const auto image = paint(control);
        const float label = control.getLabelHeight();
        // Middle of the area below the band. With a band of 25 this is 87.5 + 25, cut to row 112;
        // with 30 it is row 115.
        const int y = static_cast<int>((200.0f - label) * 0.5f + label);
        // Left edge at mid-height: the main colour; right edge: nothing.
        EXPECT_TRUE(near(image.getPixelAt(0, y), Varnik::orange, 40)) << image.getPixelAt(0, y).toDisplayString(true);
        EXPECT_EQ(image.getPixelAt(99, y).getAlpha(), 0);
        // The line is 0.8 margins long.
        const int end = static_cast<int>(0.8f * frame.metrics.getHorizontalMargin());
        // Three pixels past the end leave room for a soft line end.
        EXPECT_EQ(image.getPixelAt(end + 3, y).getAlpha(), 0);
        EXPECT_EQ(image.getPixelAt(0, y - 10).getAlpha(), 0);
    }
}

TEST(UIContainerPaint, IconReplacesTheTitleAndRebuildsOnResize)
{
    TestFrame frame;
    auto owned = linkedIconControl();
    // Valid because linkedIconControl() creates a BoxContainer and returns it as its base.
    auto& control = static_cast<BoxContainer&>(*owned);
    frame.hold(control, {0, 0, 100, 200});
    EXPECT_FALSE(control.titleLabel.isVisible());
    auto image = paint(control);
    EXPECT_FALSE(control.iconPathCache.isEmpty());
    // Triangle apex at (50, 0.3 x band), stroked pure white.
    const float band = control.getLabelHeight();
    // With a band of 25, 0.3 x 25 = 7.5 is cut to row 7, so a patch of 3 x 2 pixels around the
    // apex is tested.
    EXPECT_GT(shareOf(image, {49, static_cast<int>(0.3f * band), 3, 2}, juce::Colours::white, 60), 0.3f);
    const auto cachedBounds = control.iconPathCache.getBounds();
    // Resizing only empties the cache; the next paint fills it for the new width, with its centre
    // at 200 / 2 = 100.
    control.setSize(200, 200);
    EXPECT_TRUE(control.iconPathCache.isEmpty());
    image = paint(control);
    EXPECT_NEAR(control.iconPathCache.getBounds().getCentreX(), 100.0f, 0.5f);
    EXPECT_NE(control.iconPathCache.getBounds(), cachedBounds);
}

TEST(UIView, DefaultsAndMetrics)
{
    TestFrame frame(maximumEditorHeight);
    UIView view;
    EXPECT_FALSE(view.isGrey);
    EXPECT_EQ(view.mainColor, Varnik::blue);
    frame.hold(view, {0, 0, 10, 10});
    // Compares addresses: the view hands out the frame's own metrics object, not an equal copy.
    EXPECT_EQ(&view.getMetrics(), &frame.metrics);
    // Paints nothing of its own.
    EXPECT_EQ(coverage(paint(view), view.getLocalBounds()), 0.0f);
}
