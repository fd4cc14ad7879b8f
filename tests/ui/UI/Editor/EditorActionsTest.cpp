// What the editor does for the user besides showing controls: grey-out and alternate-control
// rules fed by its listener and applied on its tick, randomise with undo and redo, page choice.

#include <cmath>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "EditorHarness.h"

using namespace quarzel::ui_test;
using P = KivoParameterList;

namespace
{
// Drives an open editor through parameter writes and its action callbacks, then reads back control
// flags and parameter values. One table of rule cases feeds two tests: the first sets a value
// before the editor exists, the second writes it from another thread and ticks once. The undo
// tests compare snapshots of the parameters taken around each action, and need the values flushed
// into the value tree first.
struct RuleCase
{
    const char* name;
    P::Index state;
    float value;
    std::vector<P::Index> grey;
    std::vector<P::Index> enabled;
    std::vector<P::Index> shown;
    std::vector<P::Index> hidden;
};

// An empty list means nothing is checked there, not that no control is affected. Rows for one
// parameter follow each other with different values, so on a shared editor "two unison voices" has
// to clear the grey that "one unison voice" set.
const std::vector<RuleCase> ruleCases{
    {"one unison voice", P::UnisonVoiceCount, 1, {P::UnisonDetune, P::UnisonTarget}, {}, {}, {}},
    {"two unison voices", P::UnisonVoiceCount, 2, {}, {P::UnisonDetune, P::UnisonTarget}, {}, {}},
    {"seven unison voices", P::UnisonVoiceCount, 7, {}, {P::UnisonDetune, P::UnisonTarget}, {}, {}},
    {"arpeggiator off", P::ArpeggiatorState, 0,
     {P::ArpeggiatorPlayMode, P::ArpeggiatorSyncMode, P::ArpeggiatorFreeRate, P::ArpeggiatorSyncRate,
      P::ArpeggiatorGate, P::ArpeggiatorRepeat, P::ArpeggiatorOctaveRange},
     {}, {}, {}},
    {"arpeggiator on", P::ArpeggiatorState, 1, {},
     {P::ArpeggiatorPlayMode, P::ArpeggiatorSyncMode, P::ArpeggiatorFreeRate, P::ArpeggiatorSyncRate,
      P::ArpeggiatorGate, P::ArpeggiatorRepeat, P::ArpeggiatorOctaveRange},
     {}, {}},
    {"filter off", P::FilterState, 0,
     {P::PreFilterDrive, P::FilterKeyboard, P::FilterCutoff, P::FilterType, P::DoubleFilter}, {}, {}, {}},
    {"filter on", P::FilterState, 1, {},
     {P::PreFilterDrive, P::FilterKeyboard, P::FilterCutoff, P::FilterType, P::DoubleFilter}, {}, {}},
    {"LFO free", P::LfoSyncMode, 0, {P::LfoSyncOffset}, {}, {P::LfoFreeRate}, {P::LfoSyncRate}},
    {"LFO beat", P::LfoSyncMode, 1, {}, {P::LfoSyncOffset}, {P::LfoSyncRate}, {P::LfoFreeRate}},
    {"LFO trig", P::LfoSyncMode, 2, {P::LfoSyncOffset}, {}, {P::LfoFreeRate}, {P::LfoSyncRate}},
    {"arpeggiator free rate", P::ArpeggiatorSyncMode, 0, {}, {}, {P::ArpeggiatorFreeRate}, {P::ArpeggiatorSyncRate}},
    {"arpeggiator synced rate", P::ArpeggiatorSyncMode, 1, {}, {}, {P::ArpeggiatorSyncRate}, {P::ArpeggiatorFreeRate}},
    {"arpeggiator beat rate", P::ArpeggiatorSyncMode, 2, {}, {}, {P::ArpeggiatorSyncRate}, {P::ArpeggiatorFreeRate}},
};

// isVisible reads the control's own flag and ignores its parents, so the rules can be checked for
// controls on pages that are not showing.
void expectRule(EditorHarness& h, const RuleCase& c)
{
    for (auto index : c.grey)
        EXPECT_TRUE(h.control(index)->isGrey) << c.name << ": " << index;
    for (auto index : c.enabled)
        EXPECT_FALSE(h.control(index)->isGrey) << c.name << ": " << index;
    for (auto index : c.shown)
        EXPECT_TRUE(h.control(index)->isVisible()) << c.name << ": " << index;
    for (auto index : c.hidden)
        EXPECT_FALSE(h.control(index)->isVisible()) << c.name << ": " << index;
}

TEST(EditorRules, ControlsOpenWithTheStateTheirRulesGive)
{
    for (const auto& c : ruleCases)
    {
        // A new harness for each case lets the value be set before any editor exists. No tick
        // follows, so opening alone has to apply the rule.
        EditorHarness h;
        h.set(c.state, c.value);
        h.open();
        expectRule(h, c);
    }
}

TEST(EditorRules, AChangeFromAnyThreadIsAppliedOnTheNextTick)
{
    EditorHarness h;
    auto& editor = h.open();
    editor.startListening();
    for (const auto& c : ruleCases)
    {
        // The join completes the write before the tick reads it, and keeps the captured reference
        // to the case valid for the thread's whole life.
        std::thread automation([&h, &c] { h.set(c.state, c.value); });
        automation.join();
        h.tick();
        expectRule(h, c);
    }
}

TEST(EditorRules, ABurstBetweenTwoTicksEndsOnItsLastValue)
{
    EditorHarness h;
    auto& editor = h.open();
    editor.startListening();
    std::thread automation([&h] {
        // The last pass has i = 199 and 199 % 3 = 1, so the write after the loop repeats 1. The
        // value before that was 0, which would show the free rate instead.
        for (int i = 0; i < 200; ++i)
            h.set(P::LfoSyncMode, static_cast<float>(i % 3));
        h.set(P::LfoSyncMode, 1.0f);
    });
    automation.join();
    h.tick();
    EXPECT_TRUE(h.control(P::LfoSyncRate)->isVisible());
    EXPECT_FALSE(h.control(P::LfoFreeRate)->isVisible());
    EXPECT_FALSE(h.control(P::LfoSyncOffset)->isGrey);
}

std::map<juce::String, float> allValues(PluginProcessor& processor)
{
    std::map<juce::String, float> values;
    // The cast is needed because the base parameter type has no paramID. The values stored are
    // normalised, 0 to 1.
    for (auto* p : static_cast<juce::AudioProcessor&>(processor).getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            values[ranged->paramID] = ranged->getValue();
    return values;
}

TEST(EditorActions, DiceThenUndoRestoresEveryValueAndRedoBringsTheDiceBack)
{
    EditorHarness h;
    auto& editor = h.open();
    editor.startListening();
    h.set(P::Osc2Gain, -6.0f);
    h.flush();
    // Closes the transaction holding the -6 dB write, so that one undo takes back the dice alone
    // and lands on the snapshot taken next.
    h.processor->undoManager.beginNewTransaction();
    const auto before = allValues(*h.processor);

    editor.onRandomize();
    h.flush();
    const auto diced = allValues(*h.processor);
    int changed = 0;
    // A random value may happen to equal the old one, so the test asks for more than 20 changes,
    // not for a change in every parameter.
    for (const auto& [id, value] : diced)
        changed += value != before.at(id) ? 1 : 0;
    EXPECT_GT(changed, 20);

    editor.onUndo();
    for (const auto& [id, value] : allValues(*h.processor))
        EXPECT_FLOAT_EQ(value, before.at(id)) << id;

    editor.onRedo();
    for (const auto& [id, value] : allValues(*h.processor))
        EXPECT_FLOAT_EQ(value, diced.at(id)) << id;

    // The rules follow the values dice and undo gave.
    h.tick();
    // The dice decide the voice count, so the expected state is worked out from the current value:
    // 1 lies below 1.5 and greys the control, 2 does not.
    const bool unisonGrey = h.value(P::UnisonVoiceCount) < 1.5f;
    EXPECT_EQ(h.control(P::UnisonDetune)->isGrey, unisonGrey);
    EXPECT_EQ(h.control(P::LfoSyncRate)->isVisible(), std::lround(h.value(P::LfoSyncMode)) == 1);
}

TEST(EditorActions, UndoAndRedoWithNothingToDoChangeNothing)
{
    EditorHarness h;
    auto& editor = h.open();
    h.processor->undoManager.clearUndoHistory();
    const auto before = allValues(*h.processor);
    editor.onUndo();
    editor.onRedo();
    EXPECT_EQ(allValues(*h.processor), before);
}

TEST(EditorActions, APageNumberThatNamesNoPageHidesEveryPage)
{
    EditorHarness h;
    auto& editor = h.open();
    // The pages are 0 to 2. shownPage gives -1 when none is visible and -2 when several are;
    // choosing page 0 afterwards shows that the editor recovers.
    editor.onPageSelected(5);
    EXPECT_EQ(h.shownPage(), -1);
    editor.onPageSelected(0);
    EXPECT_EQ(h.shownPage(), 0);
}
} // namespace
