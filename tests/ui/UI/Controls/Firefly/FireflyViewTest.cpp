/*
 * Checks the firefly display from its helpers up to the whole control: note names and frequency
 * texts, one wing's colour and outline, then the container with four wings and two labels. The
 * container reads four atomic floats, two levels followed by two frequencies, through the pointers
 * levels and frequencies. Calling update() moves the wings and rewrites the labels when these
 * values have changed, so the tests write cells, tick once and look at the result.
 */
#include <array>
#include <atomic>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "../Curve/LibraryTestHost.h"
#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "Parameters/ParameterList.h"
#include "Processors/PluginProcessor.h"
#include "UI/Controls/Firefly/FireflyViewContainer.h"
#include "UI/Performance/MusicUtils.h"

using namespace quarzel::ui_test;

// The expected octave is note / 12 cut toward zero, minus one: 69 gives 5 - 1 = 4, -1 gives 0 - 1
// = -1 and -1500 gives -125 - 1 = -126. The name keeps cycling below zero, so -1 is a B.
TEST(MusicUtils, NoteNames)
{
    const std::pair<int, const char*> cases[] = {{69, "A4"},  {60, "C4"},   {0, "C-1"},    {127, "G9"},
                                                 {61, "C#4"}, {-1, "B-1"},  {-13, "B-2"},  {-1500, "C-126"}};
    for (const auto& [note, name] : cases)
        EXPECT_EQ(MusicUtils::noteNumberToNoteName(note), name) << note;
}

// The text holds the nearest note, the distance from it in semitones and the frequency. 445 Hz
// lies 12 * log2(445 / 440) = 0.196 above A4, hence +0.20. Zero and negative frequencies have no
// logarithm and get C-126, the name of note -1500, with an unsigned 0.00.
TEST(FireflyViewContainer, FrequencyTexts)
{
    const std::pair<float, const char*> cases[] = {
        {445.0f, "A4\n+0.20\n445.0Hz"},     {1000.0f, "B5\n+0.21\n1000.0Hz"}, {430.0f, "A4\n-0.40\n430.0Hz"},
        {0.0f, "C-126\n0.00\n0.0Hz"},       {-5.0f, "C-126\n0.00\n-5.0Hz"},   {261.63f, "C4\n+0.00\n261.6Hz"}};
    for (const auto& [frequency, text] : cases)
        EXPECT_EQ(FireflyViewContainer::frequencyText(frequency), juce::String(text)) << frequency;
    // No note for a missing frequency.
    EXPECT_TRUE(FireflyViewContainer::frequencyText(std::nanf("")).startsWith("C-126\n0.00\n"));
}

// Upper wings blue, green when lit; lower wings white; a beat darkens by 1 - cos(sqrt(flap)).
TEST(FireflyWing, Colours)
{
    struct Case
    {
        int index;
        bool lit;
        float flap;
        juce::Colour expected;
    };
    // Being lit turns upper wing 1 green but leaves lower wing 2 white. A flap of 1 darkens by 1 -
    // cos(1) = 0.46, a flap of 2 by 1 - cos(1.414) = 0.84.
    const Case cases[] = {
        {0, false, 0.0f, Varnik::blue},
        {1, true, 0.0f, Varnik::green},
        {2, true, 0.0f, juce::Colours::white},
        {3, false, 0.0f, juce::Colours::white},
        {1, false, 1.0f, Varnik::blue.darker(1.0f - std::cos(1.0f))},
        {3, false, 2.0f, juce::Colours::white.darker(1.0f - std::cos(std::sqrt(2.0f)))},
    };
    for (const auto& c : cases)
    {
        FireflyWing wing;
        wing.wingIndex = c.index;
        wing.lit = c.lit;
        wing.flap = c.flap;
        EXPECT_EQ(wing.fillColour(), c.expected) << c.index << " " << c.flap;
    }
}

// Wing 0 is wing 1 mirrored within the wing; wing 2 is wing 3 mirrored; the outline is scaled
// to the bounds and shifted right by 1.5 % of the width.
TEST(FireflyWing, OutlinesAreScaledAndMirrored)
{
    const float w = 200.0f, h = 100.0f;
    for (const auto& [left, right] : {std::pair{0, 1}, std::pair{2, 3}})
    {
        const auto a = FireflyWing::outline(left, w, h).getBounds();
        const auto b = FireflyWing::outline(right, w, h).getBounds();
        EXPECT_NEAR(a.getX(), w - b.getRight(), 1e-3f);
        // Mirroring swaps the edges: upper wing 1 starts at 0.015 * 200 = 3, so wing 0 has to end
        // at 200 - 3 = 197.
        EXPECT_NEAR(a.getRight(), w - b.getX(), 1e-3f);
        EXPECT_NEAR(a.getY(), b.getY(), 1e-3f);
    }
    const auto upper = FireflyWing::outline(1, w, h).getBounds();
    EXPECT_NEAR(upper.getX(), w * 0.015f, 1e-3f);
    EXPECT_NEAR(upper.getY(), h * 0.2017f, 0.2f);
    const auto lower = FireflyWing::outline(3, w, h).getBounds();
    EXPECT_GT(lower.getY(), upper.getY());

    // Painted: the lower wing white inside its outline.
    FireflyWing wing;
    wing.wingIndex = 3;
    wing.setSize(200, 100);
    const auto image = paint(wing);
    EXPECT_TRUE(near(image.getPixelAt(60, 65), juce::Colours::white));
    EXPECT_EQ(image.getPixelAt(190, 10).getAlpha(), 0);
}

namespace
{
// A control fed from plain cells without an engine. It is declared last because it takes the
// address of display, and it is destroyed before the cells it reads.
struct Firefly
{
    Firefly()
    {
        frame.hold(control, {0, 0, 200, 120});
        control.levels = cells.data();
        control.frequencies = cells.data() + 2;
    }

    ParameterUI display{0, "Firefly", 4};
    std::array<std::atomic<float>, 4> cells{};
    TestFrame frame;
    FireflyViewContainer control{&display, "Firefly"};
};
} // namespace

TEST(FireflyViewContainer, Construction)
{
    ParameterUI display(0, "Firefly", 4);
    FireflyViewContainer control(&display, "Firefly");
    EXPECT_TRUE(control.alwaysUpdate);
    ASSERT_EQ(control.wings.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(control.wings[static_cast<std::size_t>(i)]->wingIndex, i);
    EXPECT_EQ(control.leftLabel->findColour(juce::Label::textColourId), Varnik::green);
    EXPECT_EQ(control.rightLabel->findColour(juce::Label::textColourId), Varnik::blue);
    EXPECT_EQ(control.leftLabel->getJustificationType(), juce::Justification(juce::Justification::left));
    EXPECT_EQ(control.rightLabel->getJustificationType(), juce::Justification(juce::Justification::right));
    EXPECT_TRUE(control.leftLabel->getText().isEmpty());
}

// The labels show the two frequencies once they change; the wings follow the two levels: at
// level 0 each a quarter of the width (the left ones a pixel less), at 1 collapsed at the centre.
TEST(FireflyViewContainer, TickShowsFrequenciesAndLevels)
{
    Firefly f;
    auto& c = f.control;
    c.update();
    EXPECT_TRUE(c.leftLabel->getText().isEmpty());
    EXPECT_EQ(c.wings[0]->getBounds(), juce::Rectangle<int>(50, 0, 49, 120));
    EXPECT_EQ(c.wings[1]->getBounds(), juce::Rectangle<int>(100, 0, 50, 120));

    f.cells[2] = 445.0f;
    f.cells[3] = 1000.0f;
    c.update();
    EXPECT_EQ(c.leftLabel->getText(), "A4\n+0.20\n445.0Hz");
    EXPECT_EQ(c.rightLabel->getText(), "B5\n+0.21\n1000.0Hz");

    // Cell 0 drives the upper wings 0 and 1, cell 1 the lower wings 2 and 3. A wing is 50 * (1 -
    // level) wide, so level 0.5 gives 25: the right one covers 100 to 125, the left one starts at
    // 75 and is a pixel narrower. At level 1 the left wing keeps a width of 1.
    f.cells[0] = 1.0f;
    f.cells[1] = 0.5f;
    c.update();
    EXPECT_EQ(c.wings[0]->getBounds(), juce::Rectangle<int>(99, 0, 1, 120));
    EXPECT_EQ(c.wings[1]->getBounds(), juce::Rectangle<int>(100, 0, 0, 120));
    EXPECT_EQ(c.wings[2]->getBounds(), juce::Rectangle<int>(75, 0, 24, 120));
    EXPECT_EQ(c.wings[3]->getBounds(), juce::Rectangle<int>(100, 0, 25, 120));
    EXPECT_FLOAT_EQ(c.wings[1]->flap, 1.0f);
    EXPECT_FLOAT_EQ(c.wings[3]->flap, 0.5f);
    EXPECT_FALSE(c.wings[0]->lit);
}

TEST(FireflyViewContainer, RepaintsOnlyWhenALevelChanged)
{
    Firefly f;
    auto& counter = RepaintCounter::install(f.control);
    f.control.update();
    EXPECT_EQ(counter.count, 0);
    // A new frequency must not add to the count; only a level does.
    f.cells[3] = 220.0f;
    f.control.update();
    EXPECT_EQ(counter.count, 0);
    f.cells[1] = 0.3f;
    f.control.update();
    EXPECT_EQ(counter.count, 1);
    f.control.update();
    EXPECT_EQ(counter.count, 1);
    // The component owns the counter as its cached image and deletes it here, so the reference is
    // invalid after this line.
    f.control.setCachedComponentImage(nullptr);
}

// The label strip is 18 % of the parent's height.
TEST(FireflyViewContainer, LabelsAtTheLowerCorners)
{
    TestFrame frame;
    juce::Component parent;
    frame.hold(parent, {0, 0, 300, 200});
    ParameterUI display(0, "Firefly", 4);
    FireflyViewContainer control(&display, "Firefly");
    parent.addAndMakeVisible(control);
    // The parent is in place first, since its height sets the strip: 200 * 0.18 = 36, so the
    // labels start at 100 - 36 = 64. The width of 201 shows the cut to whole pixels, 50.25 to 50
    // and 150.75 to 150.
    control.setBounds(0, 0, 201, 100);
    const float s = 200.0f * 0.18f;
    EXPECT_EQ(control.leftLabel->getBounds(), juce::Rectangle<int>(0, static_cast<int>(100.0f - s), 50, 36));
    EXPECT_EQ(control.rightLabel->getBounds(), juce::Rectangle<int>(150, static_cast<int>(100.0f - s), 50, 36));
    EXPECT_NEAR(control.font.getHeight(), s * 0.3f, 1e-3f);
    EXPECT_NEAR(control.leftLabel->getFont().getHeight(), s * 0.3f, 1e-3f);
}

// A display parameter with fewer than four values: nothing is read, the tick changes nothing.
TEST(FireflyViewContainer, AttachNeedsFourValues)
{
    ProductFixture fixture;
    ParameterUI* peak = nullptr;
    for (auto* entry : fixture.processor().getParameters()->items)
        if (entry != nullptr && entry->name == "Peak")
            peak = dynamic_cast<ParameterUI*>(entry);
    ASSERT_NE(peak, nullptr);
    ASSERT_LT(peak->feedbackCount, 4);
    FireflyViewContainer control(peak, "Firefly");
    control.setSize(100, 60);
    control.attach(fixture.state());
    EXPECT_EQ(control.levels, nullptr);
    EXPECT_EQ(control.frequencies, nullptr);
    control.update();
    EXPECT_TRUE(control.leftLabel->getText().isEmpty());
}

[[maybe_unused]] static const bool fireflySheet = ControlsSheet::add(
    {"firefly", 100.0f, 70.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         // Keeps the values beside the control, which only points to them, so they live as long as
         // it does.
         struct Holder : juce::Component
         {
             Holder() : control(&display, "Firefly")
             {
                 addAndMakeVisible(control);
                 control.levels = cells.data();
                 control.frequencies = cells.data() + 2;
                 cells[0] = 0.35f;
                 cells[1] = 0.6f;
                 cells[2] = 445.0f;
                 cells[3] = 1000.0f;
             }
             void resized() override
             {
                 control.setBounds(getLocalBounds());
                 // The tick places the wings from the levels, so it comes after the control has
                 // its new size.
                 control.update();
             }
             ParameterUI display{0, "Firefly", 4};
             std::array<std::atomic<float>, 4> cells{};
             FireflyViewContainer control;
         };
         return std::make_unique<Holder>();
     },
     "library-controls"});
