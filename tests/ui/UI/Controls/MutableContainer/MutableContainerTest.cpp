/*
 * Checks a container that keeps a pool of ready-made controls and shows a different selection for
 * each key. A configuration table maps the key to a list of controls, and a control's position in
 * that list picks the parameter it edits. setMutation() chooses, places and fills the controls at
 * once, whereas later parameter changes wait for update(). The fixture therefore sets the table
 * first, then attaches, and the tests alternate between host writes and explicit ticks to tell the
 * two paths apart. Right clicks and double clicks must use the configured range and default.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../StepSequencer/SequencerTestHost.h"
#include "ControlsTestSupport.h"
#include "Editors/ContainerBuilder.h"
#include "Editors/UIControlType.h"
#include "LookAndFeel/Varnik.h"
#include "UI/Controls/Knob/KnobContainer.h"
#include "UI/Controls/MutableContainer/MutableContainer.h"
#include "UI/Controls/OnOff/OnOffContainer.h"
#include "UI/Controls/Radio/RadioContainer.h"
#include "UI/Controls/Slider/SliderContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Shown value = minimum + x^2 (maximum - minimum), and back.
void squared(float minimum, float maximum, float* values, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        values[i] = minimum + values[i] * values[i] * (maximum - minimum);
}

// The inverse of squared: -12 gives sqrt(12 / 48) = 0.5. It needs a range that is not empty and
// values no lower than the minimum.
void squareRoot(float minimum, float maximum, float* values, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        values[i] = std::sqrt((values[i] - minimum) / (maximum - minimum));
}

// "Gain": a slider (weight 3) for parameter 0 over -24..24 dB, and a switch (weight 1) for
// parameter 1 that greys the slider while it is off. "Curve": the slider with a squared display.
// "Knobs": three knobs. "Scale": a slider over parameter 0 and the radio group.
struct Configuration
{
    Configuration()
    {
        // The fields used below are the default, the range, the unit, the two display conversions
        // and the position of the control to grey. Position 0 in gate names the slider, and -1
        // names nothing. The default is on the parameter's own scale, not the displayed one.
        gain = {0.0f, -24.0f, 24.0f, " dB", nullptr, nullptr, -1};
        gate = {1.0f, 0.0f, 1.0f, "", nullptr, nullptr, 0};
        curve = {0.5f, -24.0f, 24.0f, " dB", squared, squareRoot, -1};
        plain = {0.2f, 0.0f, 10.0f, "", nullptr, nullptr, -1};
        // Weights divide the height: 3 and 1 in a 200 px container give 150 and 50.
        gainSlider = {MutableConfiguration::KindSlider, 3, "Gain", &gain};
        gateSwitch = {MutableConfiguration::KindOnOff, 1, "Gate", &gate};
        curveSlider = {MutableConfiguration::KindSlider, 1, "Curve", &curve};
        // The three knobs and the radio group share one settings object; they differ in kind,
        // weight and title.
        for (int i = 0; i < 3; ++i)
            knobs[i] = {MutableConfiguration::KindKnob, 1, "Knob " + std::to_string(i), &plain};
        scaleRadio = {MutableConfiguration::KindRadio, 2, "Scale", &plain};
        table["Gain"] = {&gainSlider, &gateSwitch};
        table["Curve"] = {&curveSlider};
        table["Knobs"] = {&knobs[0], &knobs[1], &knobs[2]};
        table["Scale"] = {&gainSlider, &scaleRadio};
    }

    MutableConfiguration::Settings gain, gate, curve, plain;
    MutableConfiguration::Control gainSlider, gateSwitch, curveSlider, knobs[3], scaleRadio;
    MutableConfiguration::Table table;
};

class MutableContainerTest : public ::testing::Test
{
protected:
    // The table goes in before anything can ask for a key, and the container is in its 120 x 200
    // frame before the mouse is enabled. No key is chosen here, so that a test can also look at
    // the state before the first one.
    void SetUp() override
    {
        container.setConfiguration(&configuration.table);
        container.delegate = &rightClicks;
        frame.hold(container, {0, 0, 120, 200});
        container.attach(host.state);
        frame.enableMouse();
    }

    // Collects the shown controls in pool order, so comparing against a list also checks their
    // order. isVisible() is the control's own flag and does not ask whether its parents are on
    // screen.
    std::vector<UIContainer*> visibleControls()
    {
        std::vector<UIContainer*> shown;
        for (auto* c : container.getPool())
            if (c->isVisible())
                shown.push_back(c);
        return shown;
    }

    // Declared before the container, which is built from this host's models, so the models exist
    // first and are destroyed last. P1 starts at 0, which means the switch of the "Gain" key
    // starts off.
    SequencerHost host{{{"P0", 0.0f, 1.0f, 0.5f}, {"P1", 0.0f, 1.0f, 0.0f}, {"P2", 0.0f, 1.0f, 0.0f}}};
    Configuration configuration;
    TestFrame frame;
    MutableContainer container{host.modelsFrom(0, 3), "Mutable"};
    RightClickRecorder rightClicks;
    Mouse mouse{frame};
};
} // namespace

TEST_F(MutableContainerTest, TheKeyChoosesWhichPoolControlsShowAndWhere)
{
    EXPECT_TRUE(visibleControls().empty()) << "nothing before the first mutation";
    EXPECT_FALSE(container.displayTitle);
    EXPECT_TRUE(container.alwaysUpdate);

    container.setMutation("Gain");
    auto& slider = container.getSlider(0);
    auto& onOff = container.getOnOff();
    EXPECT_EQ(visibleControls(), (std::vector<UIContainer*>{&slider, &onOff}));
    EXPECT_EQ(slider.getBounds(), juce::Rectangle<int>(0, 0, 120, 150));
    EXPECT_EQ(onOff.getBounds(), juce::Rectangle<int>(0, 150, 120, 50));
    EXPECT_EQ(slider.getTitle(), "GAIN");
    EXPECT_EQ(onOff.getTitle(), "GATE");
    // The switch is second in the "Gain" list and so edits the second parameter.
    EXPECT_EQ(onOff.parameter, host.model(1));

    container.setMutation("Knobs");
    auto visible = visibleControls();
    ASSERT_EQ(visible.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(visible[static_cast<std::size_t>(i)], &container.getKnob(i));
        EXPECT_EQ(container.getKnob(i).parameter, host.model(static_cast<std::size_t>(i)));
        // Integer division places the knobs at 0, 66 and 133, each 66 high; the pixel left over
        // stays at the bottom.
        EXPECT_EQ(container.getKnob(i).getY(), 200 * i / 3);
        EXPECT_EQ(container.getKnob(i).getHeight(), 200 / 3);
    }

    container.setMutation("Scale");
    EXPECT_EQ(visibleControls(), (std::vector<UIContainer*>{&container.getSlider(0), &container.getRadio()}));
    EXPECT_TRUE(container.getRadio().isNormalized);
    EXPECT_EQ(container.getRadio().buttonsCount(), 3);

    // An unknown key hides what was shown before, and a tick with nothing to show must still run
    // through.
    container.setMutation("Nothing here");
    EXPECT_TRUE(visibleControls().empty());
    container.update();
}

TEST_F(MutableContainerTest, ValueTextsUseTheConfiguredRangeAndUnit)
{
    struct Case
    {
        const char* key;
        float value;
        const char* text;
    };
    // Gain is linear: -24 + 0.75 * 48 = 12. Curve squares first, so 0.5 shows -12 where a linear
    // display would show 0.
    const Case cases[] = {
        {"Gain", 0.75f, "12.0 dB"},
        {"Gain", 0.0f, "-24.0 dB"},
        {"Curve", 0.5f, "-12.0 dB"},
        {"Curve", 1.0f, "24.0 dB"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        host.setPlain("P0", c.value);
        // The first two cases use the same key with different values, so choosing the key again
        // must also read the parameter again.
        container.setMutation(c.key);
        EXPECT_EQ(container.getSlider(0).getLook().valueText, c.text) << "at once when the key changes";
    }
    // A host change shows on the next tick, not from the listener.
    container.setMutation("Gain");
    host.setPlain("P0", 0.25f);
    EXPECT_EQ(container.getSlider(0).getLook().valueText, "24.0 dB");
    container.update();
    EXPECT_EQ(container.getSlider(0).getLook().valueText, "-12.0 dB");
    // Values of positions without a shown control are dropped.
    container.setMutation("Curve");
    host.setPlain("P1", 1.0f);
    host.setPlain("P2", 1.0f);
    container.update();
    EXPECT_FALSE(container.getOnOff().isVisible());
}

TEST_F(MutableContainerTest, ASwitchGreysTheControlItNamesWhileItIsOff)
{
    container.setMutation("Gain");
    auto& slider = container.getSlider(0);
    EXPECT_TRUE(slider.isGrey) << "parameter 1 starts at 0";
    // The write alone changes nothing visible. The tick reads the switch and passes its state to
    // the control that the switch's settings name.
    host.setPlain("P1", 1.0f);
    EXPECT_TRUE(slider.isGrey) << "not from the listener";
    container.update();
    EXPECT_FALSE(slider.isGrey);
    EXPECT_EQ(slider.titleLabel.findColour(juce::Label::textColourId), juce::Colour(juce::Colours::white));
    host.setPlain("P1", 0.0f);
    container.update();
    EXPECT_TRUE(slider.isGrey);
    EXPECT_EQ(slider.titleLabel.findColour(juce::Label::textColourId), juce::Colours::white.withAlpha(0.4f))
        << "applied on the same tick";
    // The tick forwards to the shown controls: the switch lights from its own listener.
    host.setPlain("P1", 1.0f);
    container.update();
    EXPECT_TRUE(container.getOnOff().button->getToggleState());
}

TEST_F(MutableContainerTest, ARightClickOffersTheConfiguredRange)
{
    container.setMutation("Gain");
    // The centre of the 120 x 50 switch. The report must describe this control alone, not the
    // slider above it.
    mouse.click(container.getOnOff(), {60.0f, 25.0f}, true);
    ASSERT_EQ(rightClicks.reports.size(), 1u);
    ASSERT_EQ(rightClicks.reports[0].size(), 1u);
    const auto& lower = rightClicks.reports[0][0];
    EXPECT_EQ(lower.name, "Gate");
    EXPECT_EQ(lower.parameter, host.model(1));
    // The range comes from the settings in the table, so the receiver can show and parse values in
    // the configured unit.
    EXPECT_TRUE(lower.hasCustomRange);
    EXPECT_FLOAT_EQ(lower.defaultValue, 1.0f);

    mouse.click(container.getSlider(0), {60.0f, 100.0f}, true);
    ASSERT_EQ(rightClicks.reports.size(), 2u);
    const auto& upper = rightClicks.reports[1][0];
    EXPECT_EQ(upper.name, "Gain");
    EXPECT_EQ(upper.parameter, host.model(0));
    EXPECT_FLOAT_EQ(upper.minimum, -24.0f);
    EXPECT_FLOAT_EQ(upper.maximum, 24.0f);
    EXPECT_EQ(upper.unit, " dB");

    container.setMutation("Curve");
    // The slider fills the container under this key. Its report must hand over both conversion
    // functions, because the range alone cannot express the squared display.
    mouse.click(container, {60.0f, 10.0f}, true);
    ASSERT_EQ(rightClicks.reports.size(), 3u);
    EXPECT_EQ(rightClicks.reports[2][0].toDisplay, &squared);
    EXPECT_EQ(rightClicks.reports[2][0].fromDisplay, &squareRoot);

    container.setMutation("Nothing here");
    mouse.click(container, {60.0f, 10.0f}, true);
    EXPECT_EQ(rightClicks.reports.size(), 3u) << "a key missing from the table reports nothing";
    EXPECT_FLOAT_EQ(host.plain("P0"), 0.5f) << "right clicks never edit";
}

TEST_F(MutableContainerTest, ADoubleClickReturnsToTheConfiguredDefault)
{
    container.setMutation("Curve");
    auto& slider = container.getSlider(0).getSlider();
    EXPECT_TRUE(slider.isDoubleClickReturnEnabled());
    // The parameter already starts at 0.5, the configured default. Moving it away first is what
    // makes the return visible.
    host.setPlain("P0", 0.9f);
    mouse.doubleClick(slider, slider.getLocalBounds().getCentre().toFloat());
    EXPECT_FLOAT_EQ(host.plain("P0"), 0.5f);
}

TEST(MutableContainerParts, MainColourReachesEveryPoolControlAndShortListsAreSafe)
{
    SequencerHost host{{{"P0", 0.0f, 1.0f, 0.5f}}};
    Configuration configuration;
    MutableContainer container({host.model(0)}, "Short");
    // Set before any key is chosen, so the colour must reach controls that are still hidden.
    container.setMainColor(Varnik::green);
    for (auto* c : container.getPool())
        EXPECT_EQ(c->getMainColor(), Varnik::green);
    container.setConfiguration(&configuration.table);
    container.attach(host.state);
    container.setMutation("Gain");
    // Weights 3 and 1 split the 100 px into 75 and 25, so the event at y = 90 below falls on the
    // switch, which is position 1.
    container.setBounds(0, 0, 100, 100);
    host.setPlain("P0", 0.75f);
    container.update();
    EXPECT_EQ(container.getSlider(0).getLook().valueText, "12.0 dB");
    RightClickRecorder rightClicks;
    container.delegate = &rightClicks;
    // Position 1 has no parameter in a one-parameter container.
    EXPECT_TRUE(container.getRightClickParameters(juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), {50.0f, 90.0f}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        &container, &container, juce::Time(), {50.0f, 90.0f}, juce::Time(), 1, false)).empty());
}

TEST(MutableContainerParts, TheBuilderHandsItTheParameterAndItsLinkedOnes)
{
    SequencerHost host{{{"P0", 0.0f, 1.0f, 0.5f}, {"P1", 0.0f, 1.0f, 0.0f}, {"P2", 0.0f, 1.0f, 0.0f}}};
    ContainerBuilder builder;
    // The builder's result is taken over by the unique_ptr. The main parameter comes first and the
    // linked ones follow in the order given, which fixes the positions that the pool controls
    // edit.
    std::unique_ptr<UIContainer> control(
        builder.build(host.model(0), "Mutable", UIMutable, {host.model(1), host.model(2)}, {}, {}));
    auto* container = dynamic_cast<MutableContainer*>(control.get());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->parameters, host.modelsFrom(0, 3));
    EXPECT_EQ(container->parameter, host.model(0));
    EXPECT_EQ(container->getKnob(2).parameter, host.model(2));
    // The radio group belongs to position 1, the place it has in the "Scale" list.
    EXPECT_EQ(container->getRadio().parameter, host.model(1));
}

namespace
{
[[maybe_unused]] const bool mutableEntry = ControlsSheet::add(
    {"Mutable container", 50.0f, 140.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         // Static, because the container keeps using the table after this function has returned.
         static Configuration configuration;
         // Host and control live in one object, so the models last as long as the container that
         // edits them. P1 is 1, which keeps the slider from being greyed, and P0 at 0.75 reads
         // 12.0 dB.
         auto hosted = std::make_unique<SequencerHostedControl<MutableContainer>>(std::vector<TestParameterInfo>{
             {"P0", 0.0f, 1.0f, 0.75f}, {"P1", 0.0f, 1.0f, 1.0f}, {"P2", 0.0f, 1.0f, 0.0f}});
         auto& host = hosted->host;
         hosted->hold(std::make_unique<MutableContainer>(host.modelsFrom(0, 3), "Mutable"));
         auto& container = *hosted->control;
         container.setConfiguration(&configuration.table);
         container.setMainColor(Varnik::yellow);
         container.attach(host.state);
         container.setMutation("Gain");
         container.update();
         return hosted;
     },
     "library-controls"});
} // namespace
