// The right-click value entry: a right click on a control opens a row per value it offers,
// showing the value in display units; a typed value is read in those units and written to the
// host parameter; "Set to default value" writes the default; a click outside closes it.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "EditorHarness.h"
#include "LookAndFeel/Varnik.h"
#include "UI/Overlays/ControlEditorOverlay.h"
#include "UI/PageSelector.h"

using namespace quarzel::ui_test;
using P = KivoParameterList;

namespace
{
class ValueEntry : public ::testing::Test
{
protected:
    // A right click on the control of `index`, on the page that shows it.
    void rightClick(P::Index index, int page)
    {
        auto& tab = *h.editor->pageSelector->buttons[static_cast<std::size_t>(page)];
        mouse.click(tab, tab.getLocalBounds().getCentre().toFloat());
        ASSERT_EQ(h.shownPage(), page);
        auto* control = h.control(index);
        ASSERT_NE(control, nullptr);
        mouse.click(*control, control->getLocalBounds().getCentre().toFloat(), true);
    }

    ControlEditorOverlay& overlay() { return *h.editor->controlEditorOverlay; }
    ControlEditorParameter& row(int i) { return *overlay().rows[static_cast<std::size_t>(i)]; }

    // Types `text` into the first row's field and presses return.
    void type(const juce::String& text, int rowIndex = 0)
    {
        auto& field = row(rowIndex).valueEditor;
        // What opening the entry posted (focus, the shown text) arrives first, as it would
        // before a user's first key.
        pumpMessages();
        field.selectAll();
        field.insertTextAtCaret(text);
        field.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        // The field reports return through a posted message.
        pumpMessages();
    }

    EditorHarness h;
    KivoEditor& editor = h.open();
    Mouse mouse{*h.frame};
};

TEST_F(ValueEntry, APercentKnobShowsItsValueAndTakesATypedOne)
{
    h.set(P::UnisonDetune, 50.0f);
    const float before = h.value(P::Volume);
    rightClick(P::UnisonDetune, 0);
    ASSERT_TRUE(overlay().isVisible());
    EXPECT_EQ(h.value(P::UnisonDetune), 50.0f) << "the right click moved nothing";
    EXPECT_TRUE(row(0).isVisible());
    EXPECT_FALSE(row(1).isVisible());
    EXPECT_EQ(row(0).nameLabel.getText(), juce::String(h.control(P::UnisonDetune)->getTitle()));
    EXPECT_EQ(row(0).valueEditor.getText(), "50");
    EXPECT_EQ(row(0).unitLabel.getText(), "%");
    // One entry: a panel 0.2 of the overlay's width.
    EXPECT_EQ(overlay().panel.getWidth(), overlay().getWidth() - 2 * static_cast<int>(overlay().getWidth() * 0.4f));

    type("75");
    EXPECT_FLOAT_EQ(h.value(P::UnisonDetune), 75.0f);
    EXPECT_FALSE(overlay().isVisible());
    EXPECT_EQ(h.value(P::Volume), before);
}

struct TypedCase
{
    const char* typed;
    float expected;
};

TEST_F(ValueEntry, TypedTextIsReadInTheUnitsTheParameterShows)
{
    // VibratoSpeed is a rate shown as its period.
    for (const auto& c : {TypedCase{"250", 4.0f}, TypedCase{"125ms", 8.0f}, TypedCase{"2Hz", 2.0f},
                          TypedCase{"0.5 s", 2.0f}})
    {
        h.set(P::VibratoSpeed, 8.0f);
        rightClick(P::VibratoSpeed, 0);
        EXPECT_EQ(row(0).valueEditor.getText(), "125");
        EXPECT_EQ(row(0).unitLabel.getText(), "ms");
        type(c.typed);
        // Within the host parameter's own steps.
        EXPECT_NEAR(h.value(P::VibratoSpeed), c.expected, 0.002f * c.expected) << c.typed;
    }
}

TEST_F(ValueEntry, ValuesOutsideTheRangeAreLimitedAndUnreadableTextKeepsTheValue)
{
    for (const auto& c : {TypedCase{"200", 100.0f}, TypedCase{"-5", 0.0f}, TypedCase{"12 %", 12.0f},
                          TypedCase{"abc", 12.0f}, TypedCase{"12abc", 12.0f}, TypedCase{"", 12.0f},
                          TypedCase{"nan", 12.0f}})
    {
        rightClick(P::UnisonDetune, 0);
        type(c.typed);
        EXPECT_FLOAT_EQ(h.value(P::UnisonDetune), c.expected) << '"' << c.typed << '"';
        EXPECT_FALSE(overlay().isVisible()) << "the overlay closes after every confirmation";
    }
}

TEST_F(ValueEntry, OkWritesAndSetToDefaultWritesTheDefault)
{
    rightClick(P::VibratoSpeed, 0);
    row(0).valueEditor.setText("500");
    mouse.click(row(0).okButton, row(0).okButton.getLocalBounds().getCentre().toFloat());
    EXPECT_NEAR(h.value(P::VibratoSpeed), 2.0f, 0.004f);
    EXPECT_FALSE(overlay().isVisible());

    rightClick(P::VibratoSpeed, 0);
    mouse.click(row(0).defaultButton, row(0).defaultButton.getLocalBounds().getCentre().toFloat());
    EXPECT_NEAR(h.value(P::VibratoSpeed), 8.0f, 1e-3f);
    EXPECT_FALSE(overlay().isVisible());
}

TEST_F(ValueEntry, TheFilterDisplayOffersTwoValuesSideBySide)
{
    rightClick(P::FilterCutoff, 2);
    ASSERT_TRUE(overlay().isVisible());
    EXPECT_TRUE(row(0).isVisible());
    EXPECT_TRUE(row(1).isVisible());
    EXPECT_EQ(row(0).nameLabel.getText(), "FILTER CUTOFF");
    EXPECT_EQ(row(0).unitLabel.getText(), "Hz");
    EXPECT_EQ(row(1).nameLabel.getText(), "FILTER RESONANCE");
    EXPECT_EQ(row(1).unitLabel.getText(), "dB");
    EXPECT_EQ(overlay().panel.getWidth(), overlay().getWidth() - 2 * static_cast<int>(overlay().getWidth() * 0.2f));
    EXPECT_EQ(row(1).getX(), overlay().panel.getX() + overlay().panel.getWidth() / 2);

    h.tick();
    writeScreenshot(paint(*h.editor), "value-entry.png");

    type("3", 1);
    EXPECT_NEAR(h.value(P::FilterResonance), 3.0f, 1e-3f);
}

TEST_F(ValueEntry, AClickOutsideThePanelClosesWithoutWriting)
{
    h.set(P::UnisonDetune, 40.0f);
    rightClick(P::UnisonDetune, 0);
    row(0).valueEditor.setText("90");
    mouse.click(overlay(), {5.0f, 5.0f});
    EXPECT_FALSE(overlay().isVisible());
    EXPECT_FLOAT_EQ(h.value(P::UnisonDetune), 40.0f);

    rightClick(P::UnisonDetune, 0);
    mouse.click(overlay(), overlay().panel.getCentre().toFloat());
    EXPECT_TRUE(overlay().isVisible()) << "a click inside the panel keeps it open";
}

TEST_F(ValueEntry, ACustomRangeShowsAndReadsOnItsOwnScale)
{
    h.set(P::Osc1PulseWidth, 0.5f);
    auto* parameter = h.editor->processor->kernel->getParameters()->items[P::Osc1PulseWidth];
    h.editor->onRightClickOnControl(
        {ControlParameter("WIDTH", dynamic_cast<Parameter*>(parameter), 0.3f, "steps", 0.0f, 10.0f, nullptr, nullptr)});
    EXPECT_EQ(row(0).valueEditor.getText(), "5");
    EXPECT_EQ(row(0).unitLabel.getText(), "steps");
    type("2");
    EXPECT_NEAR(h.value(P::Osc1PulseWidth), 0.2f, 1e-6f);

    h.editor->onRightClickOnControl(
        {ControlParameter("WIDTH", dynamic_cast<Parameter*>(parameter), 0.3f, "steps", 0.0f, 10.0f, nullptr, nullptr)});
    row(0).onSetToDefault();
    EXPECT_NEAR(h.value(P::Osc1PulseWidth), 0.3f, 1e-6f) << "the entry's default, unconverted";
}

// One rule for both kinds of entry: a number, bare or with the unit shown beside it, is
// written (limited to the range); text that cannot be read leaves the value as it was.
TEST_F(ValueEntry, UnreadableTextKeepsTheValueOnEitherKindOfEntry)
{
    // Percent knob at 40 %; pulse width 0.5 shown on a scale of 0 to 10 "steps" (its range is
    // 0.01 to 0.99). NAN: the value it had.
    const float keep = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* typed;
        float detune;
        float width;
    } cases[] = {
        {"7", 7.0f, 0.7f},
        {" 7 ", 7.0f, 0.7f},
        {"7 %", 7.0f, keep},
        {"7%", 7.0f, keep},
        {"7 steps", keep, 0.7f},
        {"7STEPS", keep, 0.7f},
        {"7 Hz", keep, keep},
        {"200", 100.0f, 0.99f},
        {"-5", 0.0f, 0.01f},
        {"abc", keep, keep},
        {"", keep, keep},
        {"12abc", keep, keep},
        {"nan", keep, keep},
        {"inf", keep, keep},
        {"%", keep, keep},
    };
    auto* width = dynamic_cast<Parameter*>(h.editor->processor->kernel->getParameters()->items[P::Osc1PulseWidth]);
    ASSERT_NE(width, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << '"' << c.typed << '"');
        h.set(P::UnisonDetune, 40.0f);
        rightClick(P::UnisonDetune, 0);
        type(c.typed);
        EXPECT_NEAR(h.value(P::UnisonDetune), std::isnan(c.detune) ? 40.0f : c.detune, 1e-4f) << "percent entry";
        EXPECT_FALSE(overlay().isVisible());

        h.set(P::Osc1PulseWidth, 0.5f);
        h.editor->onRightClickOnControl(
            {ControlParameter("WIDTH", width, 0.3f, "steps", 0.0f, 10.0f, nullptr, nullptr)});
        ASSERT_EQ(row(0).valueEditor.getText(), "5");
        type(c.typed);
        EXPECT_NEAR(h.value(P::Osc1PulseWidth), std::isnan(c.width) ? 0.5f : c.width, 1e-4f) << "custom range";
        EXPECT_FALSE(overlay().isVisible());
    }
}

TEST_F(ValueEntry, EntriesWithoutAHostParameterOpenNothing)
{
    h.editor->onRightClickOnControl({ControlParameter(), ControlParameter("PEAK", nullptr)});
    EXPECT_FALSE(overlay().isVisible());
    rightClick(P::Peak, 0);
    EXPECT_FALSE(overlay().isVisible());
}
} // namespace
