#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "DSPKernel.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "Processors/PluginProcessor.h"
#include "UI/Controls/Meters/LEDContainer.h"
#include "UI/Section.h"

using namespace quarzel::ui_test;

namespace
{
// A view of `count` lights over values the test writes, as the kernel would.
struct Lights
{
    explicit Lights(int count, int published) : values(static_cast<std::size_t>(published))
    {
        view.setLEDCount(count);
        view.setValues(values.data(), published);
    }

    std::vector<std::atomic<float>> values;
    LEDView view;
};

} // namespace

TEST(LEDView, FollowModeTakesEveryValue)
{
    Lights lights(3, 3);
    const float in[3] = {0.5f, 0.0f, 2.0f};
    for (int i = 0; i < 3; ++i)
        lights.values[static_cast<std::size_t>(i)].store(in[i]);
    lights.view.update();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(lights.view.levels[static_cast<std::size_t>(i)], in[i]);
        // Follow mode leaves the values to the kernel.
        EXPECT_FLOAT_EQ(lights.values[static_cast<std::size_t>(i)].load(), in[i]);
    }
}

// One report of 1 shows 1, 0.88, about 0.52, then 0 on four ticks and is consumed; a second
// report during the fade restarts it; values above 1 fade like 1.
TEST(LEDView, TriggerModeFlashesOncePerReport)
{
    Lights lights(1, 1);
    lights.view.trigMode = true;
    lights.values[0].store(1.0f);
    const float expected[] = {1.0f, 0.88f, 0.5198f, 0.0f, 0.0f};
    for (const float level : expected)
    {
        lights.view.update();
        EXPECT_NEAR(lights.view.levels[0], level, 1e-3f);
        EXPECT_FLOAT_EQ(lights.values[0].load(), 0.0f);
    }
    lights.values[0].store(1.0f);
    lights.view.update();
    lights.view.update();
    lights.values[0].store(0.6f);
    lights.view.update();
    EXPECT_FLOAT_EQ(lights.view.levels[0], 0.6f);
    lights.view.update();
    EXPECT_NEAR(lights.view.levels[0], LEDView::decay(0.6f), 1e-6f);

    lights.values[0].store(3.0f);
    lights.view.update();
    EXPECT_FLOAT_EQ(lights.view.levels[0], 3.0f);
    for (const float level : {0.88f, 0.5198f, 0.0f})
    {
        lights.view.update();
        EXPECT_NEAR(lights.view.levels[0], level, 1e-3f);
    }
}

// Lights beyond the values the parameter publishes stay dark and read nothing; no count or
// pointer leads to a read before attach.
TEST(LEDView, CountsAndValuesTheOwnerGives)
{
    std::vector<std::atomic<float>> values(3);
    for (auto& v : values)
        v.store(1.0f);
    LEDView view;
    view.update();
    view.setLEDCount(3);
    view.setValues(values.data(), 2);
    view.update();
    EXPECT_FLOAT_EQ(view.levels[0], 1.0f);
    EXPECT_FLOAT_EQ(view.levels[1], 1.0f);
    EXPECT_FLOAT_EQ(view.levels[2], 0.0f);
    view.setLEDCount(0);
    view.update();
    view.setLEDCount(-2);
    view.update();
    EXPECT_TRUE(view.levels.empty());
    const auto image = paint(view, 20, 100);
    EXPECT_EQ(coverage(image, image.getBounds()), 0.0f);
}

// Four lights in a view 20 by 100: cells 25 high, discs 12 across at x 4, 6.5 down in each
// cell, alpha 0.4 + 0.6 x level, the first at the top.
TEST(LEDView, PaintsACentredColumn)
{
    Lights lights(4, 4);
    const float in[4] = {0.5f, 0.0f, 2.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        lights.values[static_cast<std::size_t>(i)].store(in[i]);
    lights.view.mainColor = Varnik::red;
    lights.view.update();
    const auto image = paint(lights.view, 20, 100);
    const float alpha[4] = {0.7f, 0.4f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const int top = static_cast<int>(25.0f * static_cast<float>(i) + 6.5f);
        EXPECT_TRUE(near(image.getPixelAt(10, top + 6), Varnik::red.withAlpha(alpha[i]), 4));
        // Disc edges: 4 to 16 across, 12 high.
        EXPECT_GT(image.getPixelAt(5, top + 6).getAlpha(), 0);
        EXPECT_EQ(image.getPixelAt(3, top + 6).getAlpha(), 0);
        EXPECT_EQ(image.getPixelAt(16, top + 6).getAlpha(), 0);
        EXPECT_EQ(image.getPixelAt(10, top - 1).getAlpha(), 0);
        EXPECT_GT(image.getPixelAt(10, top + 1).getAlpha(), 0);
        EXPECT_EQ(image.getPixelAt(10, top + 13).getAlpha(), 0);
    }
}

// Attached to the product's peak meter parameter, the column reads the kernel's feedback value.
TEST(LEDContainer, AttachReadsTheKernelsFeedbackValues)
{
    ProductFixture fixture;
    ParameterBase* peak = nullptr;
    for (auto* entry : fixture.processor().getParameters()->items)
        if (entry != nullptr && entry->name == "Peak")
            peak = entry;
    ASSERT_NE(peak, nullptr);
    auto* display = dynamic_cast<ParameterUI*>(peak);
    ASSERT_NE(display, nullptr);
    LEDContainer control(display, "Activity");
    EXPECT_TRUE(control.alwaysUpdate);
    control.update();
    control.attach(fixture.state());
    auto* slot = fixture.processor().kernel->feedbackSlots[static_cast<std::size_t>(peak->index)];
    ASSERT_EQ(control.view->values, slot);
    control.setTrigMode(true);
    slot[0].store(0.75f);
    control.update();
    EXPECT_FLOAT_EQ(control.view->levels[0], 0.75f);
    EXPECT_FLOAT_EQ(slot[0].load(), 0.0f);

    // A plain host without a kernel: nothing to read.
    FakeHostProcessor host;
    LEDContainer other(display, "Activity");
    other.attach(host.state);
    EXPECT_EQ(other.view->values, nullptr);
    other.update();
}

// Lights inside the margins below the title; a section's LED has no title, switches to
// trigger mode and takes the whole content area; grey dims only the title.
TEST(LEDContainer, LayoutAndTheSectionsLed)
{
    TestFrame frame;
    ParameterUI activity(3, "Activity", 2);
    LEDContainer control(&activity, "Activity");
    frame.hold(control, {0, 0, 40, 90});
    control.setMainColor(Varnik::green);
    EXPECT_EQ(control.view->mainColor, Varnik::green);
    const float l = control.getLeftMargin(), t = control.getTopMargin();
    EXPECT_EQ(control.view->getBounds(),
              juce::Rectangle<int>(static_cast<int>(l), static_cast<int>(t + control.titleHeight),
                                   static_cast<int>(40.0f - l - control.getRightMargin()),
                                   static_cast<int>(90.0f - control.titleHeight - t - control.getBottomMargin())));
    control.setIsGrey(true);
    EXPECT_FALSE(control.view->isGrey);

    Section section({UIColumn{{UIParameter{5, 1.0f, 0.0f, 1.0f, {}}}, 1.0f}}, "arp", Varnik::orange, -1, 3, false, true, true);
    LEDContainer led(&activity, "Activity");
    section.addControl(3, &led);
    frame.hold(section, {0, 0, 200, 300});
    EXPECT_FALSE(led.displayTitle);
    EXPECT_EQ(led.titleHeight, 0.0f);
    EXPECT_TRUE(led.view->trigMode);
    EXPECT_EQ(led.view->getY(), static_cast<int>(led.getTopMargin()));
    frame.removeChildComponent(&section);
}

static const bool ledSheet = ControlsSheet::add(
    {"led column", 20.0f, 60.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         struct Column : LEDContainer
         {
             Column() : LEDContainer(&activity, "LED")
             {
                 setLEDCount(4);
                 const float in[4] = {1.0f, 0.5f, 0.0f, 0.88f};
                 for (int i = 0; i < 4; ++i)
                     values[static_cast<std::size_t>(i)].store(in[i]);
                 view->setValues(values.data(), 4);
                 setMainColor(Varnik::red);
                 update();
             }
             ParameterUI activity{0, "Activity", 4};
             std::vector<std::atomic<float>> values = std::vector<std::atomic<float>>(4);
         };
         return std::make_unique<Column>();
     },
     "library-controls"});
