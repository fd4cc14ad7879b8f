#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "DesignTestSupport.h"
#include "Editors/GroupRules.h"
#include "KivoDesign.h"
#include "KivoParameterList.h"
#include "Processors/PluginProcessor.h"

using namespace quarzel::ui_test;
using P = KivoParameterList;

namespace
{
// The product design with stand-in controls, its rules fed by the real processor's parameter
// listener as the editor feeds them, and the editor's tick.
class DesignRulesFixture : public ::testing::Test, private juce::AudioProcessorValueTreeState::Listener
{
protected:
    // Member construction has already built the design and placed its controls. The order here
    // matters: the rules must exist before a listener is registered, because parameterChanged
    // calls through them, and seeding is needed because registering a listener does not report the
    // values the processor already holds.
    DesignRulesFixture()
    {
        std::vector<ParameterGroup*> groups;
        for (auto* page : design.pages)
            for (const auto& record : page->sections)
                if (record.section->group != nullptr)
                    groups.push_back(record.section->group.get());
        for (auto* group : design.getParameterGroups())
            groups.push_back(group);
        rules = std::make_unique<GroupRules>(groups, design.getMutableGroups(), *list());
        for (auto* entry : list()->items)
            if (entry != nullptr)
                fixture.state().addParameterListener(entry->name, this);
        rules->initParameterGroups([this](int index) { return fixture.processor().getParameterValue(index); },
                                   placed.controls);
        tick();
    }

    // Unregisters before the members go, since a late change would otherwise be forwarded to rules
    // that no longer exist. Null entries in the list are skipped, as in the constructor.
    ~DesignRulesFixture() override
    {
        for (auto* entry : list()->items)
            if (entry != nullptr)
                fixture.state().removeParameterListener(entry->name, this);
    }

    ParameterList* list() { return fixture.processor().kernel->getParameters(); }

    // A host move: the plain value through the normalised one.
    void hostSets(P::Index index, float value)
    {
        auto* parameter = fixture.state().getParameter(list()->items[index]->name);
        ASSERT_NE(parameter, nullptr);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
        // Switches and modes land exactly on the value.
        if (value == std::round(value))
            ASSERT_FLOAT_EQ(fixture.processor().getParameterValue(static_cast<int>(index)), value);
    }

    void tick()
    {
        rules->applyAll(placed.controls);
        for (auto& [index, control] : placed.controls)
            control->checkState();
    }

    // The index must have a placed control: control() returns null for the others.
    bool grey(P::Index index) { return placed.control(static_cast<int>(index))->isGrey; }
    bool visible(P::Index index) { return placed.control(static_cast<int>(index))->isVisible(); }

    // Destroyed in reverse order: the rules first, then the placed controls, then the groups that
    // owner deletes, while the design they came from still exists, and the processor last.
    ProductFixture fixture;
    KivoDesign design;
    RulesOwner owner{design};
    PlacedDesign placed{design};
    std::unique_ptr<GroupRules> rules;

private:
    // Called on the thread that changes the parameter, with the plain value and not the normalised
    // one. It hands the value to the rules and leaves the controls to the tick.
    void parameterChanged(const juce::String& id, float value) override { rules->parameterChanged(id, value); }
};

// Plain rules over stand-ins, fed directly.
struct LooseRules
{
    // Controls 0 to 7; an index outside that range is missing from the map.
    LooseRules()
    {
        for (int i = 0; i < 8; ++i)
        {
            owned.push_back(std::make_unique<StandInControl>("", i));
            controls[i] = owned.back().get();
        }
    }
    StandInControl& at(int i) { return *owned[static_cast<std::size_t>(i)]; }
    std::vector<std::unique_ptr<StandInControl>> owned;
    std::map<int, UIContainer*> controls;
};
} // namespace

TEST_F(DesignRulesFixture, UnisonControlsGreyWhileOneVoicePlays)
{
    for (const int voices : {1, 2, 5, 7, 1, 3})
    {
        SCOPED_TRACE(voices);
        hostSets(P::UnisonVoiceCount, static_cast<float>(voices));
        tick();
        EXPECT_EQ(grey(P::UnisonDetune), voices == 1);
        EXPECT_EQ(grey(P::UnisonTarget), voices == 1);
        EXPECT_FALSE(grey(P::UnisonVoiceCount));
    }
}

TEST_F(DesignRulesFixture, SwitchesGreyTheirControls)
{
    const std::vector<P::Index> arpeggiator = {P::ArpeggiatorPlayMode, P::ArpeggiatorSyncMode, P::ArpeggiatorFreeRate,
                                               P::ArpeggiatorSyncRate, P::ArpeggiatorGate,     P::ArpeggiatorRepeat,
                                               P::ArpeggiatorOctaveRange};
    const std::vector<P::Index> filter = {P::PreFilterDrive, P::FilterKeyboard, P::FilterCutoff, P::FilterType,
                                          P::DoubleFilter};
    const struct
    {
        P::Index state;
        const std::vector<P::Index>& controls;
    } cases[] = {{P::ArpeggiatorState, arpeggiator}, {P::FilterState, filter}};
    for (const auto& c : cases)
    {
        for (const float on : {0.0f, 1.0f, 0.0f})
        {
            SCOPED_TRACE(testing::Message() << c.state << " " << on);
            std::vector<bool> before;
            for (const auto index : c.controls)
                before.push_back(grey(index));
            hostSets(c.state, on);
            // Nothing changes before the tick.
            for (std::size_t i = 0; i < c.controls.size(); ++i)
                EXPECT_EQ(grey(c.controls[i]), before[i]) << c.controls[i];
            tick();
            for (const auto index : c.controls)
                EXPECT_EQ(grey(index), on == 0.0f) << index;
            EXPECT_FALSE(grey(c.state));
            tick();
            for (const auto index : c.controls)
                EXPECT_EQ(grey(index), on == 0.0f) << index;
        }
    }
}

TEST_F(DesignRulesFixture, RateKnobsSwapWithTheSyncModes)
{
    // The modes are not symmetrical: mode 2 shows the free knob for the LFO but the synced one for
    // the arpeggiator. Of the LFO modes listed, the offset is live in mode 1 alone; offsetGrey is
    // not read for the arpeggiator rows.
    const struct
    {
        P::Index mode;
        float value;
        P::Index shown;
        P::Index hidden;
        bool offsetGrey;
    } cases[] = {
        {P::LfoSyncMode, 1, P::LfoSyncRate, P::LfoFreeRate, false},
        {P::LfoSyncMode, 2, P::LfoFreeRate, P::LfoSyncRate, true},
        {P::LfoSyncMode, 0, P::LfoFreeRate, P::LfoSyncRate, true},
        {P::LfoSyncMode, 1, P::LfoSyncRate, P::LfoFreeRate, false},
        {P::ArpeggiatorSyncMode, 1, P::ArpeggiatorSyncRate, P::ArpeggiatorFreeRate, false},
        {P::ArpeggiatorSyncMode, 2, P::ArpeggiatorSyncRate, P::ArpeggiatorFreeRate, false},
        {P::ArpeggiatorSyncMode, 0, P::ArpeggiatorFreeRate, P::ArpeggiatorSyncRate, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " = " << c.value);
        hostSets(c.mode, c.value);
        tick();
        EXPECT_TRUE(visible(c.shown));
        EXPECT_FALSE(visible(c.hidden));
        if (c.mode == P::LfoSyncMode)
            EXPECT_EQ(grey(P::LfoSyncOffset), c.offsetGrey);
        // Both knobs of a pair sit in one rectangle.
        EXPECT_EQ(placed.control(c.shown)->getBounds(), placed.control(c.hidden)->getBounds());
    }
}

TEST_F(DesignRulesFixture, ABurstOfChangesIsAppliedOnceWithTheLastValue)
{
    auto* detune = placed.control(P::UnisonDetune);
    // Three voices leave the detune live, so the one call expected below is a real change to grey.
    hostSets(P::UnisonVoiceCount, 3);
    tick();
    detune->greyCalls.clear();
    for (const float voices : {1.0f, 4.0f, 1.0f, 6.0f, 2.0f, 1.0f})
        hostSets(P::UnisonVoiceCount, voices);
    tick();
    // Six changes, one call: the tick sees just the stored value, here the closing 1.
    EXPECT_EQ(detune->greyCalls, std::vector<bool>{true});
    tick();
    EXPECT_EQ(detune->greyCalls.size(), 1u);
    // A parameter no rule watches marks nothing.
    hostSets(P::Volume, 0.3f);
    tick();
    EXPECT_EQ(detune->greyCalls.size(), 1u);
}

TEST_F(DesignRulesFixture, SeedingMatchesTheCurrentValues)
{
    // Defaults of the product: the state of each rule as the editor opens.
    const struct
    {
        P::Index index;
        bool greyed;
    } cases[] = {{P::UnisonDetune, fixture.processor().getParameterValue(P::UnisonVoiceCount) < 2.0f},
                 {P::ArpeggiatorGate, fixture.processor().getParameterValue(P::ArpeggiatorState) == 0.0f},
                 {P::FilterCutoff, fixture.processor().getParameterValue(P::FilterState) == 0.0f},
                 {P::LfoSyncOffset, fixture.processor().getParameterValue(P::LfoSyncMode) != 1.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(grey(c.index), c.greyed) << c.index;
    const bool lfoBeat = fixture.processor().getParameterValue(P::LfoSyncMode) == 1.0f;
    EXPECT_EQ(visible(P::LfoSyncRate), lfoBeat);
    EXPECT_EQ(visible(P::LfoFreeRate), !lfoBeat);
    EXPECT_NE(visible(P::ArpeggiatorSyncRate), visible(P::ArpeggiatorFreeRate));
}

TEST(GroupRules, SeedingRoundsAndListeningTruncates)
{
    ProductFixture fixture;
    auto* list = fixture.processor().kernel->getParameters();
    const std::string voices = list->items[P::UnisonVoiceCount]->name;
    // An empty list of accepted values means not zero here: control 0 is grey when the stored
    // value is 0.
    ParameterGroup group({{static_cast<int>(P::UnisonVoiceCount), {}}}, {0}, false);
    MutableGroup mode(static_cast<int>(P::UnisonVoiceCount), {{0}, {1}, {2}});
    GroupRules rules({&group}, {&mode}, *list);
    LooseRules loose;

    const struct
    {
        float value;
        int seeded;
        // 0.6 is seeded as 1 but heard as 0, and -2.5 is seeded as -3 but heard as -2: seeding
        // rounds halves away from zero, while the listener drops the fraction.
        int heard;
    } cases[] = {{0.6f, 1, 0}, {-0.6f, -1, 0}, {1.5f, 2, 1}, {2.0f, 2, 2}, {0.4f, 0, 0}, {-2.5f, -3, -2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        rules.initParameterGroups([&](int) { return c.value; }, loose.controls);
        EXPECT_EQ(group.states[0].value.load(), c.seeded);
        EXPECT_EQ(mode.value.load(), c.seeded);
        // Seeding applies the rule itself and leaves no mark; the grey state checked next needs no
        // applyAll.
        EXPECT_FALSE(group.dirty.load());
        EXPECT_EQ(loose.at(0).isGrey, c.seeded == 0);
        rules.parameterChanged(voices, c.value);
        EXPECT_EQ(group.states[0].value.load(), c.heard);
        EXPECT_EQ(mode.value.load(), c.heard);
        // The mark is set even when the value stays the same, as in the row for 2.0.
        EXPECT_TRUE(group.dirty.load());
        EXPECT_TRUE(mode.dirty.load());
        rules.applyAll(loose.controls);
        EXPECT_EQ(loose.at(0).isGrey, c.heard == 0);
    }
    // Ids compare exactly.
    rules.parameterChanged(juce::String(voices).toLowerCase(), 5.0f);
    rules.parameterChanged(voices + " ", 5.0f);
    // The last applyAll cleared the marks, so one found here would come from the two wrong ids.
    EXPECT_FALSE(group.dirty.load());
    EXPECT_FALSE(mode.dirty.load());
}

TEST(GroupRules, StateTestsAndRulesWithoutStates)
{
    LooseRules loose;
    struct Case
    {
        std::vector<ParameterGroup::StateParameter> states;
        std::vector<int> values; // one per state
        bool anyOf;
        bool passes;
    };
    // With no states, anyOf fails and all-of passes. A state without listed values tests for on,
    // and the two modes differ below zero: -1 passes when all states must hold and fails with
    // anyOf, while 3 passes with anyOf. In the two-state rows, {1, 4} fails as all-of because 4 is
    // not in {5}, and {0, 5} passes as anyOf on the second state alone.
    const Case cases[] = {
        {{}, {}, true, false},
        {{}, {}, false, true},
        {{{1, {}}}, {0}, false, false},
        {{{1, {}}}, {-1}, false, true},
        {{{1, {}}}, {-1}, true, false},
        {{{1, {}}}, {3}, true, true},
        {{{1, {2, 3}}}, {3}, false, true},
        {{{1, {2, 3}}}, {4}, false, false},
        {{{1, {}}, {2, {5}}}, {1, 4}, false, false},
        {{{1, {}}, {2, {5}}}, {1, 5}, false, true},
        {{{1, {}}, {2, {5}}}, {0, 4}, true, false},
        {{{1, {}}, {2, {5}}}, {0, 5}, true, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        // Index 99 has no control among the eight, so apply has to pass over it.
        ParameterGroup group(c.states, {3, 4, 99}, c.anyOf);
        for (std::size_t s = 0; s < c.values.size(); ++s)
            group.states[s].value = c.values[s];
        EXPECT_EQ(group.passes(), c.passes);
        // Set to the opposite of what the rule wants, which is grey when the test fails, so that
        // an apply that ignored the missing mark would show.
        loose.at(3).setIsGrey(c.passes);
        // Clean rules touch nothing.
        group.apply(loose.controls);
        EXPECT_EQ(loose.at(3).isGrey, c.passes);
        group.dirty = true;
        group.apply(loose.controls);
        EXPECT_FALSE(group.dirty.load());
        EXPECT_EQ(loose.at(3).isGrey, !c.passes);
        EXPECT_EQ(loose.at(4).isGrey, !c.passes);
    }
}

TEST(GroupRules, OnlyTheFirstStateOfAParameterHearsIt)
{
    ProductFixture fixture;
    auto* list = fixture.processor().kernel->getParameters();
    const int index = static_cast<int>(P::LfoSyncMode);
    // The value 2 goes to the first state, which accepts 1, and the second stays at 0, so this
    // rule does not pass. Two accepted values for one parameter belong in one state, as {1, 2}.
    ParameterGroup group({{index, {1}}, {index, {2}}}, {}, true);
    GroupRules rules({&group}, {}, *list);
    rules.parameterChanged(list->items[P::LfoSyncMode]->name, 2.0f);
    EXPECT_EQ(group.states[0].value.load(), 2);
    EXPECT_EQ(group.states[1].value.load(), 0);
}

TEST(MutableGroup, ShowsTheSetOfTheModeAndHidesEverythingElse)
{
    LooseRules loose;
    // Control 1 belongs to two sets.
    MutableGroup group(0, {{1}, {2, 3}, {1, 4}});
    // 3 and -1 name no set and hide everything; the return to 1 shows that controls come back from
    // there.
    const struct
    {
        int mode;
        std::vector<int> shown;
    } cases[] = {{0, {1}}, {1, {2, 3}}, {2, {1, 4}}, {3, {}}, {-1, {}}, {1, {2, 3}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        group.value = c.mode;
        group.dirty = true;
        group.apply(loose.controls);
        EXPECT_FALSE(group.dirty.load());
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(loose.at(i).isVisible(), std::find(c.shown.begin(), c.shown.end(), i) != c.shown.end()) << i;
    }
    // A clean rule leaves the controls alone.
    loose.at(2).setVisible(false);
    // The mode is still 1, whose set includes control 2, so applying it would make the control
    // visible again.
    group.apply(loose.controls);
    EXPECT_FALSE(loose.at(2).isVisible());
}

TEST(GroupRules, AutomationFromAnotherThreadEndsOnItsLastValue)
{
    ProductFixture fixture;
    auto* list = fixture.processor().kernel->getParameters();
    const juce::String voices(list->items[P::UnisonVoiceCount]->name);
    ParameterGroup group({{static_cast<int>(P::UnisonVoiceCount), {2, 3, 4, 5, 6, 7}}}, {0}, false);
    MutableGroup mode(static_cast<int>(P::UnisonVoiceCount), {{1}, {2}, {3}});
    GroupRules rules({&group}, {&mode}, *list);
    LooseRules loose;

    for (const int last : {1, 2})
    {
        SCOPED_TRACE(last);
        std::atomic<bool> done{false};
        std::thread automation([&] {
            // Writes 0, 1 and 2 in turn while the test's own thread applies the rules, so marks
            // are set and cleared at the same time.
            for (int i = 0; i < 20000; ++i)
                rules.parameterChanged(voices, static_cast<float>(i % 3));
            rules.parameterChanged(voices, static_cast<float>(last));
            done = true;
        });
        while (!done)
            rules.applyAll(loose.controls);
        automation.join();
        // The loop may end before the closing value was applied, so one more pass follows the
        // join. It works only if no mark is lost: a rule that read its value first and cleared the
        // mark afterwards could wipe out a change made in between and stay on the old state.
        rules.applyAll(loose.controls);
        EXPECT_EQ(loose.at(0).isGrey, last == 1);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(loose.at(i).isVisible(), i == last + 1) << i;
    }
}
