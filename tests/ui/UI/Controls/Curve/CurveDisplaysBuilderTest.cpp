// The container builder's cases of the curve, table and animated displays.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Editors/ContainerBuilder.h"
#include "Editors/UIControlType.h"
#include "LibraryTestHost.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/Curve/SimpleCurveContainer.h"
#include "UI/Controls/Firefly/FireflyViewContainer.h"
#include "UI/Controls/Oscilloscopes/MultiOscilloscopeContainer.h"
#include "UI/Controls/Waveshaper/TableWaveshaperViewContainer.h"
#include "UI/Controls/Waveshaper/WaveshaperViewContainer.h"
#include "UI/Controls/Wavetable/WavetableViewContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Each case below gets its control through this helper, with a fixed title and the last two
// builder arguments empty. The caller owns the result, which outlives the local builder. It comes
// back as the base type, so the cases use dynamic_cast to see which container the type constant
// chose. The order of the linked parameters matters, since the builder gives them roles by
// position.
std::unique_ptr<UIContainer> buildDisplay(ParameterBase* p, int type, std::vector<ParameterBase*> linked)
{
    ContainerBuilder builder;
    return std::unique_ptr<UIContainer>(builder.build(p, "Title", type, std::move(linked), {}, {}));
}
} // namespace

TEST(CurveDisplaysBuilder, DisplaysOfDisplayOnlyParameters)
{
    // Declared before the controls, so it is destroyed after them; they keep a pointer to it.
    ParameterUI display(0, "Display", 4);
    auto scope = buildDisplay(&display, UIMultiOscilloscope, {});
    auto* oscilloscope = dynamic_cast<MultiOscilloscopeContainer*>(scope.get());
    ASSERT_NE(oscilloscope, nullptr);
    EXPECT_EQ(oscilloscope->parameter, &display);
    // The helper passes "Title"; the container reports it in capitals.
    EXPECT_EQ(oscilloscope->getTitle(), "TITLE");

    auto firefly = buildDisplay(&display, UIFireflyView, {});
    ASSERT_NE(dynamic_cast<FireflyViewContainer*>(firefly.get()), nullptr);
    EXPECT_EQ(firefly->parameter, &display);

    // A host parameter where a display-only one belongs reaches the control as none.
    LibraryTestHost host;
    auto wrongKind = buildDisplay(&host.position, UIFireflyView, {});
    ASSERT_NE(wrongKind, nullptr);
    EXPECT_EQ(wrongKind->parameter, nullptr);
}

TEST(CurveDisplaysBuilder, WaveshaperWithAndWithoutOffsets)
{
    LibraryTestHost host;
    auto plain = buildDisplay(&host.curve, UIWaveshaperView, {});
    // A wrong container type gives null here, and the ASSERT then leaves the test before the
    // window is dereferenced.
    auto* one = dynamic_cast<WaveshaperViewContainer*>(plain.get());
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->window->outputOffsetSettings, nullptr);
    EXPECT_EQ(one->window->inputOffsetSettings, nullptr);

    // The output offset comes first, then the input offset; swapping them would cross the two
    // expectations below.
    auto offsets = buildDisplay(&host.curve, UIWaveshaperView, {&host.outputOffset, &host.inputOffset});
    auto* three = dynamic_cast<WaveshaperViewContainer*>(offsets.get());
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->parameter, &host.curve);
    EXPECT_EQ(three->window->outputOffsetSettings, &host.outputOffset);
    EXPECT_EQ(three->window->inputOffsetSettings, &host.inputOffset);
}

TEST(CurveDisplaysBuilder, TableDisplays)
{
    // Outlives the controls built below, which point at its parameters; the last one is also
    // attached to its state.
    LibraryTestHost host;
    auto wavetable = buildDisplay(&host.position, UIWavetableView, {&host.morph});
    auto* table = dynamic_cast<WavetableViewContainer*>(wavetable.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->firstParameter, &host.position);
    EXPECT_EQ(table->secondParameter, &host.morph);

    // The first linked parameter becomes the second table parameter, and the next one goes to the
    // symmetry switch.
    auto shaper = buildDisplay(&host.position, UITableWaveshaperView, {&host.morph, &host.symmetry});
    auto* tables = dynamic_cast<TableWaveshaperViewContainer*>(shaper.get());
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->firstParameter, &host.position);
    EXPECT_EQ(tables->secondParameter, &host.morph);
    EXPECT_EQ(tables->symmetrySwitch->parameter, &host.symmetry);

    // Missing linked parameters are none; attaching such a control binds what there is.
    auto missing = buildDisplay(&host.position, UITableWaveshaperView, {});
    auto* bare = dynamic_cast<TableWaveshaperViewContainer*>(missing.get());
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->secondParameter, nullptr);
    bare->attach(host.state);
    // After the attach the window holds the state's own "Position" parameter, not the
    // host.position description the container was built with.
    EXPECT_EQ(bare->window->verticalParameter, &host.parameter("Position"));
    EXPECT_EQ(bare->window->horizontalParameter, nullptr);
}

// The simple curve by the number of linked parameters: none, the dots' display parameter, then
// the curve type; further ones are ignored.
TEST(CurveDisplaysBuilder, SimpleCurveByLinkedParameters)
{
    LibraryTestHost host;
    ParameterUI dots(7, "Dots", 2);
    Parameter extra(8, "Extra", 0.0f, 1.0f, 0.0f, UnitPlain, {}, 1.0f);
    struct Case
    {
        std::vector<ParameterBase*> linked;
        // The expected feedback parameter; null where the control should have no dots.
        ParameterUI* dots;
        // Whether a curve type selector should exist.
        bool selector;
    };
    // The fourth row expects the same as the third, so the extra parameter has no effect. In the
    // last row morph takes the dots' place but is no ParameterUI, so the result matches the empty
    // list.
    const Case cases[] = {
        {{}, nullptr, false},
        {{&dots}, &dots, false},
        {{&dots, &host.curveType}, &dots, true},
        {{&dots, &host.curveType, &extra}, &dots, true},
        {{&host.morph}, nullptr, false},
    };
    for (const auto& c : cases)
    {
        // The rows trace as 0, 1, 2, 3 and 1; the first 1 links dots, the second morph.
        SCOPED_TRACE(c.linked.size());
        // The row is const, so its list is copied into the call, and each pass builds a fresh
        // control.
        auto control = buildDisplay(&host.curve, UISimpleCurve, c.linked);
        auto* curve = dynamic_cast<SimpleCurveContainer*>(control.get());
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->parameter, &host.curve);
        EXPECT_EQ(curve->feedbackParameter, c.dots);
        EXPECT_EQ(curve->curveTypeRadio != nullptr, c.selector);
    }
}
