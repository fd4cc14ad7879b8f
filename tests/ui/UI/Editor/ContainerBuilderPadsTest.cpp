/*
 * Checks how the container builder turns a main parameter, a control type code and a list of
 * linked parameters into a concrete control. Each test builds through the fixture's helper, casts
 * the result to the expected class and looks at which parameter ended up in which place. The
 * position in the linked list matters for switch groups and pads, while the double filter sorts by
 * unit and name. Wrong kinds and absent parameters must give empty places, not a failed build.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "Editors/ContainerBuilder.h"
#include "Editors/UIControlType.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/Button/SimpleButtonContainer.h"
#include "UI/Controls/Filter/DoubleFilterContainer.h"
#include "UI/Controls/Meters/LEDContainer.h"
#include "UI/Controls/OnOff/BitFlagsContainer.h"
#include "UI/Controls/OnOff/BitFlagsGroupContainer.h"
#include "UI/Controls/OnOff/OnOffGroupContainer.h"
#include "UI/Controls/XY/TimeStopXYControlContainer.h"
#include "UI/Controls/XY/XYMidiContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Holds the builder and the parameters. The controls keep plain pointers to these members, and as
// locals of a test body they are gone before the fixture is destroyed.
class BuilderTest : public ::testing::Test
{
protected:
    std::unique_ptr<UIContainer> build(ParameterBase* p, int type, std::vector<ParameterBase*> linked,
                                       std::vector<std::string> names = {})
    {
        // The builder returns a raw pointer that the caller owns, so it is wrapped at once. The
        // title is the same in every test, and the last argument stays empty.
        return std::unique_ptr<UIContainer>(builder.build(p, "Title", type, std::move(linked), std::move(names), {}));
    }

    ContainerBuilder builder;
    Parameter a{0, "A", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f};
    Parameter b{1, "B", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f};
    // The range 0 to 7 covers three bits (1 + 2 + 4), which suits the three flag buttons below.
    // The maximum also identifies this parameter in the pad test.
    Parameter c{2, "C", 0.0f, 7.0f, 0.0f, UnitInteger, {FlagStepped}, 1.0f};
    // Shares the base class with the others but is not a Parameter, so it stands for the
    // display-only kind.
    ParameterUI display{3, "Lights", 2};
};
} // namespace

TEST_F(BuilderTest, SwitchGroupsButtonAndLights)
{
    auto group = build(&a, UIOnOffGroup, {&b, &display, &c}, {"one", "two"});
    auto* onOff = dynamic_cast<OnOffGroupContainer*>(group.get());
    ASSERT_NE(onOff, nullptr);
    // The main parameter comes first, then the three linked ones, which makes four. Only two names
    // are given, so the button count does not depend on them.
    ASSERT_EQ(onOff->buttons.size(), 4u);
    EXPECT_EQ(onOff->buttons[0]->parameter, &a);
    EXPECT_EQ(onOff->buttons[1]->parameter, &b);
    // A display-only entry reaches its button as none.
    EXPECT_EQ(onOff->buttons[2]->parameter, nullptr);
    EXPECT_EQ(onOff->buttons[3]->parameter, &c);
    EXPECT_EQ(onOff->buttons[1]->buttonLook.onText, "two");

    auto flags = build(&c, UIBitFlagsGroup, {}, {"x", "y", "z"});
    auto* bits = dynamic_cast<BitFlagsGroupContainer*>(flags.get());
    ASSERT_NE(bits, nullptr);
    // No parameters are linked here; the three buttons come from the three names, all for the one
    // flags parameter.
    ASSERT_EQ(bits->buttons.size(), 3u);
    EXPECT_EQ(bits->buttons[2]->buttonLook.onText, "z");

    auto simple = build(&a, UISimpleButton, {});
    auto* button = dynamic_cast<SimpleButtonContainer*>(simple.get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->button->getButtonText(), "Title");
    EXPECT_EQ(button->parameter, &a);

    auto lights = build(&display, UILED, {});
    ASSERT_NE(dynamic_cast<LEDContainer*>(lights.get()), nullptr);
    EXPECT_EQ(lights->parameter, &display);
    // A host parameter where a display-only one belongs reaches the control as none.
    auto wrongKind = build(&a, UILED, {});
    ASSERT_NE(wrongKind, nullptr);
    EXPECT_EQ(wrongKind->parameter, nullptr);
}

// Code 10 with one linked parameter: the two-axis pad; with two or more: the pad with its hold
// switch, further ones ignored. Code 9: two axes and the trigger.
TEST_F(BuilderTest, Pads)
{
    auto two = build(&a, UIXYMidi, {&b});
    auto* pad = dynamic_cast<XYMidiContainer*>(two.get());
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->view->xParameter, &a);
    EXPECT_EQ(pad->view->yParameter, &b);
    EXPECT_EQ(pad->holdButton, nullptr);

    // The first linked parameter is the y axis and the second the hold switch; the third is the
    // one to be ignored.
    auto three = build(&a, UIXYMidi, {&b, &c, &a});
    pad = dynamic_cast<XYMidiContainer*>(three.get());
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(pad->holdButton, nullptr);
    EXPECT_EQ(pad->holdButton->parameter, &c);

    auto stop = build(&a, UITimeStopXYControl, {&b, &c});
    auto* timeStop = dynamic_cast<TimeStopXYControlContainer*>(stop.get());
    ASSERT_NE(timeStop, nullptr);
    EXPECT_EQ(timeStop->view->xParameter, &a);
    EXPECT_EQ(timeStop->view->yParameter, &b);
    EXPECT_EQ(timeStop->view->triggerEntry, &c);
    ASSERT_NE(timeStop->view->triggerSettings, nullptr);
    // The trigger's settings must be those of the third parameter: its id "C" and its maximum of
    // 7.
    EXPECT_EQ(timeStop->view->triggerSettings->id, "C");
    EXPECT_FLOAT_EQ(timeStop->view->triggerSettings->maximum, 7.0f);

    // Missing linked parameters build the control without them. The host outlives the control.
    FakeHostProcessor host;
    auto bare = build(&a, UITimeStopXYControl, {});
    ASSERT_NE(bare, nullptr);
    // With neither a y axis nor a trigger, attaching and painting must still run through. The
    // image is thrown away because only getting this far counts.
    bare->attach(host.state);
    (void)paint(*bare, 80, 80);
}

// Parameters sorted into two filters by unit: hertz a frequency, on/off a switch, decibels a
// resonance when the name holds "Res", else a gain; first of each kind to the first filter.
TEST_F(BuilderTest, DoubleFilterSortsItsParametersByUnit)
{
    Parameter f1(10, "LowCut", 20.0f, 20000.0f, 100.0f, UnitHertz, {}, 1.0f);
    Parameter r1(11, "LowRes", -24.0f, 24.0f, 0.0f, UnitDecibels, {}, 1.0f);
    Parameter g1(12, "LowGain", -24.0f, 24.0f, 0.0f, UnitDecibels, {}, 1.0f);
    Parameter s1(13, "LowOn", 0.0f, 1.0f, 1.0f, UnitOnOff, {}, 1.0f);
    Parameter f2(14, "HighCut", 20.0f, 20000.0f, 100.0f, UnitHertz, {}, 1.0f);
    Parameter r2(15, "HighRes", -24.0f, 24.0f, 0.0f, UnitDecibels, {}, 1.0f);
    Parameter g2(16, "HighGain", -24.0f, 24.0f, 0.0f, UnitDecibels, {}, 1.0f);
    Parameter s2(17, "HighOn", 0.0f, 1.0f, 1.0f, UnitOnOff, {}, 1.0f);
    // A third frequency: both filters already have theirs, so it must not push one out.
    Parameter f3(18, "ThirdCut", 20.0f, 20000.0f, 100.0f, UnitHertz, {}, 1.0f);
    // A percentage fits none of the kinds and has to be skipped.
    Parameter other(19, "Mix", 0.0f, 100.0f, 0.0f, UnitPercent, {}, 1.0f);

    // The order is mixed on purpose: the gain comes before the resonance in the first filter and
    // after it in the second. A builder that filled places by list position would fail.
    auto built = build(&f1, UIDoubleFilter, {&other, &g1, &s1, &r1, &display, &f2, &r2, &s2, &g2, &f3});
    auto* filters = dynamic_cast<DoubleFilterContainer*>(built.get());
    ASSERT_NE(filters, nullptr);
    // Four places per filter: frequency, resonance, gain, switch. The main parameter f1 is sorted
    // first and takes place 0, f2 takes place 4, and f3 finds none.
    const std::vector<Parameter*> expected{&f1, &r1, &g1, &s1, &f2, &r2, &g2, &s2};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(filters->view->parameters[i], expected[i]) << i;
    EXPECT_EQ(filters->parameter, &f1);

    // One of each of three kinds: the first filter's frequency, resonance and gain only.
    built = build(&f1, UIDoubleFilter, {&g1, &r1});
    // Assigning the new control destroyed the old one, so the earlier pointer is dead and has to
    // be fetched again before use.
    filters = dynamic_cast<DoubleFilterContainer*>(built.get());
    ASSERT_NE(filters, nullptr);
    // Kinds that are absent leave null in their place, so the others do not move up.
    const std::vector<Parameter*> firstOnly{&f1, &r1, &g1, nullptr, nullptr, nullptr, nullptr, nullptr};
    for (std::size_t i = 0; i < firstOnly.size(); ++i)
        EXPECT_EQ(filters->view->parameters[i], firstOnly[i]) << i;
}
