/*
 * Builds dynamics, phaser and range controls from their type codes and checks by pointer
 * comparison which parameter lands in which member. One host supplies the parameters for all the
 * blocks, and each block owns its control and drops it before the next is built. A closing loop
 * feeds the same type codes an ordinary parameter with no links, then runs each control through
 * attach, tick and paint.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "DynamicsTestHost.h"
#include "Editors/ContainerBuilder.h"
#include "Editors/UIControlType.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/Compressor/CompressorViewContainer.h"
#include "UI/Controls/Compressor/DoubleCompressorViewContainer.h"
#include "UI/Controls/Compressor/MultibandCompressorContainer.h"
#include "UI/Controls/Phaser/PhaserViewContainer.h"
#include "UI/Controls/Slider/DoubleSliderContainer.h"

using namespace quarzel::ui_test;

namespace
{
// The builder's raw pointer goes straight into a unique_ptr, so the caller owns the control and
// can still test for null. The builder is a local and is gone before the control is used.
std::unique_ptr<UIContainer> buildDynamics(ParameterBase* p, int type, std::vector<ParameterBase*> linked,
                                           std::vector<juce::Colour> colours = {})
{
    ContainerBuilder builder;
    return std::unique_ptr<UIContainer>(builder.build(p, "title", type, std::move(linked), {}, std::move(colours)));
}
} // namespace

// Each code makes its control from the designed parameter and the linked ones, in order; a
// parameter of the wrong kind reaches the control as none.
TEST(ContainerBuilder, BuildsDynamicsPhaserAndRangeControls)
{
    // Declared before the controls, so it is destroyed after them and their parameter pointers
    // stay valid.
    DynamicsTestHost host;
    auto* display = host.display("CompressorDisplay");
    auto* threshold = host.parameter("Threshold");
    auto* ratio = host.parameter("Ratio");

    {
        auto control = buildDynamics(display, UICompressorView, {threshold, ratio});
        // The cast proves the concrete type, and the fatal assertion after it stops the test
        // before a null is dereferenced.
        auto* c = dynamic_cast<CompressorViewContainer*>(control.get());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->parameter, display);
        EXPECT_EQ(c->thresholdParameter, threshold);
        EXPECT_EQ(c->ratioParameter, ratio);
        // The helper passes "title"; the control reports it in capitals.
        EXPECT_EQ(c->getTitle(), "TITLE");
    }
    {
        auto control = buildDynamics(display, UIDoubleCompressorView,
                                     {host.parameter("AboveThreshold"), host.parameter("BelowThreshold")});
        auto* c = dynamic_cast<DoubleCompressorViewContainer*>(control.get());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->parameter, display);
        EXPECT_EQ(c->aboveThresholdParameter, host.parameter("AboveThreshold"));
        EXPECT_EQ(c->belowThresholdParameter, host.parameter("BelowThreshold"));
    }
    {
        // Two entries per band, lower before upper: the upper threshold of band 2 is entry 2 * 2 +
        // 1 = 5, the last name here.
        std::vector<ParameterBase*> linked;
        for (const char* name : {"LowLowerThreshold", "LowUpperThreshold", "MidLowerThreshold", "MidUpperThreshold",
                                 "HighLowerThreshold", "HighUpperThreshold"})
            linked.push_back(host.parameter(name));
        auto control = buildDynamics(display, UIMultibandCompressor, linked);
        auto* c = dynamic_cast<MultibandCompressorContainer*>(control.get());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->parameter, display);
        // Fatal, because the next check indexes the third band.
        ASSERT_EQ(c->bands.size(), 3u);
        EXPECT_EQ(c->bands[2]->upperThreshold, host.parameter("HighUpperThreshold"));
    }
    {
        auto control = buildDynamics(host.parameter("PhaserDepth"), UIPhaserView, {host.parameter("PhaserFrequency")});
        auto* c = dynamic_cast<PhaserViewContainer*>(control.get());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->parameter, host.parameter("PhaserDepth"));
        EXPECT_EQ(c->frequencyParameter, host.parameter("PhaserFrequency"));
    }
    {
        // The order of the colours matters: the view must hold the same three in the same
        // sequence.
        auto control = buildDynamics(host.parameter("BandLow"), UIDoubleSlider, {host.parameter("BandHigh")},
                                     {Varnik::red, Varnik::green, Varnik::yellow});
        auto* c = dynamic_cast<DoubleSliderContainer*>(control.get());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->parameter, host.parameter("BandLow"));
        EXPECT_EQ(c->view->highEntry, host.parameter("BandHigh"));
        EXPECT_EQ(c->view->colours, (std::vector<juce::Colour>{Varnik::red, Varnik::green, Varnik::yellow}));
    }
    // A host parameter where a display-only one belongs, and missing links: built with none,
    // attached and ticked without harm.
    for (const int type : {int(UICompressorView), int(UIDoubleCompressorView), int(UIMultibandCompressor),
                           int(UIPhaserView), int(UIDoubleSlider)})
    {
        // Adds the type code to a failure message, which would otherwise not tell the passes of
        // the loop apart.
        SCOPED_TRACE(type);
        auto control = buildDynamics(threshold, type, {});
        ASSERT_NE(control, nullptr);
        // The phaser and the slider take an ordinary parameter as their main one, as the blocks
        // above show, so only the three compressor views are expected to drop it.
        if (type != UIPhaserView && type != UIDoubleSlider)
            EXPECT_EQ(control->parameter, nullptr);
        // A size is set first so that the paint below has an area to draw. Nothing is asserted
        // after this; getting through the calls is the check.
        control->setSize(120, 120);
        control->attach(host.state());
        control->update();
        paint(*control);
    }
}
