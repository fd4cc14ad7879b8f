/*
 * Checks how a slider look turns a slider's value, modulation and editor height into text, cached
 * paths and pixels. LookedSlider ties a slider to its look, and drawSlider renders the pair inside
 * a frame of a chosen editor height, after which pixels are compared at positions computed from
 * the value. The knob pictures are tested differently: picture calls drawImage and returns the
 * points of the resulting path, which are compared with the expected curves. Sample sliders are
 * registered with ControlsSheet at the end.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/SliderLookAndFeel.h"
#include "Parameters/Parameter.h"

using namespace quarzel::ui_test;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// A slider drawn by its own look, as a slider control holds them.
struct LookedSlider : juce::Component
{
    // The range 0 to 1 makes the value equal to the fraction of travel, which the pixel positions
    // in the tests rely on. The range is set before the value because JUCE clamps a value to the
    // current range.
    explicit LookedSlider(juce::Slider::SliderStyle style, double value = 0.5)
    {
        slider.setSliderStyle(style);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange(0.0, 1.0);
        slider.setValue(value, juce::dontSendNotification);
        slider.setLookAndFeel(&look);
        addAndMakeVisible(slider);
    }
    // Detaches the look while both members are still alive, since JUCE expects no component to use
    // a look that is being destroyed.
    ~LookedSlider() override { slider.setLookAndFeel(nullptr); }
    void resized() override { slider.setBounds(getLocalBounds()); }

    SliderLookAndFeel look;
    juce::Slider slider;
};

// Lets tests pass computed positions such as 0.3f * h. Fractions are cut off, not rounded.
juce::Colour pixel(const juce::Image& image, float x, float y)
{
    return image.getPixelAt(static_cast<int>(x), static_cast<int>(y));
}

// The image of a slider of `w` x `h` in an editor of `height`.
juce::Image drawSlider(LookedSlider& s, int w, int h, float height = defaultEditorHeight)
{
    // The frame supplies the metrics for this editor height, so line widths and margins in the
    // drawing depend on it.
    TestFrame frame(height);
    frame.hold(s, {0, 0, w, h});
    auto image = paint(s);
    // The slider belongs to the caller and may be drawn again in another frame, as the knob test
    // does after turning it grey.
    frame.removeChildComponent(&s);
    return image;
}
} // namespace

TEST(SliderLook, TextComesFromFixedTextTitlesOrParameter)
{
    LookedSlider s(juce::Slider::LinearVertical);
    s.slider.setRange(0.0, 10.0);
    s.slider.setValue(2.7, juce::dontSendNotification);
    // With no fixed text, titles or parameter set, the text is empty.
    EXPECT_EQ(s.look.textValue(s.slider), "");
    s.look.titles = {"SIN", "TRI", "SAW", "SQR"};
    // The value is cut to an index, not rounded: 2.7 gives title 2, "SAW", where rounding would
    // give "SQR".
    EXPECT_EQ(s.look.textValue(s.slider), "SAW");
    // Index 4 is one past the last title and yields an empty text instead of reading beyond the
    // list.
    s.slider.setValue(4.0, juce::dontSendNotification);
    EXPECT_EQ(s.look.textValue(s.slider), "");
    s.look.valueText = "FIXED";
    EXPECT_EQ(s.look.textValue(s.slider), "FIXED");
    // The titles would give "TRI" for 1.0, so an unchanged text shows that valueText takes
    // precedence over them.
    s.slider.setValue(1.0, juce::dontSendNotification);
    EXPECT_EQ(s.look.textValue(s.slider), "FIXED");

    ProductFixture fixture;
    LookedSlider bound(juce::Slider::LinearVertical);
    // This look has neither valueText nor titles, which leaves the parameter as the source. The
    // fixture is declared before the slider and so outlives it.
    bound.look.parameter = fixture.parameter("FilterCutoff");
    bound.slider.setRange(20.0, 20000.0);
    bound.slider.setValue(440.0, juce::dontSendNotification);
    EXPECT_EQ(bound.look.textValue(bound.slider).toStdString(), bound.look.parameter->stringFromValue(440.0f));
}

TEST(SliderLook, LayoutIsTheWholeSliderWithoutTextBox)
{
    LookedSlider s(juce::Slider::LinearVertical);
    s.setSize(30, 90);
    const auto layout = s.look.getSliderLayout(s.slider);
    EXPECT_EQ(layout.sliderBounds, juce::Rectangle<int>(0, 0, 30, 90));
    EXPECT_TRUE(layout.textBoxBounds.isEmpty());
}

// A vertical bar: solid main colour from the value up to mid-height, fading below, a white
// frame, nothing above the value.
TEST(SliderLook, VerticalBarFillsFromTheValueDown)
{
    // Both editor heights must give the same fill for the same slider size, although the metrics
    // differ.
    for (const float height : {defaultEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        const int w = 60, h = 200;
        LookedSlider s(juce::Slider::LinearVertical, 0.8);
        s.look.mainColor = Varnik::orange;
        // The value 0.8 puts the top of the bar at y 40. From mid-height, y 100, the alpha falls
        // towards 0.6 at y 200, so three rows from the bottom it is about 0.61, or 156 of 255,
        // which is within the tolerance of 6 used below.
        const auto image = drawSlider(s, w, h, height);
        // Covers y 60 to 90, between the value at 40 and the middle at 100, where the colour is
        // still solid.
        const auto bar = juce::Rectangle<int>(10, static_cast<int>(0.3f * h), w - 20, static_cast<int>(0.15f * h));
        EXPECT_GT(shareOf(image, bar, Varnik::orange, 2), 0.99f);
        // Alpha falls to 0.6 at the bottom edge.
        EXPECT_NEAR(pixel(image, 10, h - 3).getAlpha(), 0.6f * 255, 6);
        // Above the value: empty inside the frame (the text sits just above the value).
        EXPECT_EQ(coverage(image, {10, 4, w - 20, 6}), 0.0f);
        // Samples the left frame at y 20, above the bar's top, so that the fill does not mix into
        // the white.
        EXPECT_TRUE(near(pixel(image, 0, 0.1f * h), juce::Colours::white, 100)) << pixel(image, 0, 0.1f * h).toDisplayString(true);
    }
}

TEST(SliderLook, VerticalBarAtTheEndsOfTheRange)
{
    const int w = 60, h = 200;
    LookedSlider low(juce::Slider::LinearVertical, 0.0);
    const auto empty = drawSlider(low, w, h);
    // At the minimum nothing inside the frame may come near the main colour, hence the wide
    // tolerance of 40.
    EXPECT_EQ(shareOf(empty, {10, 10, w - 20, h - 20}, Varnik::blue, 40), 0.0f);
    LookedSlider high(juce::Slider::LinearVertical, 1.0);
    const auto full = drawSlider(high, w, h);
    // The sampled rows, 80 to 90, lie just above mid-height, where a full bar has not begun to
    // fade.
    EXPECT_GT(shareOf(full, {10, h / 2 - 20, w - 20, 10}, Varnik::blue, 2), 0.99f);
}

TEST(SliderLook, GreySliderDrawsAtAlphaFourTenthsWithoutModulation)
{
    const int w = 60, h = 200;
    LookedSlider s(juce::Slider::LinearVertical, 0.8);
    s.look.isGrey = true;
    // Modulation is switched on here on purpose: isGrey has to suppress it, which the empty
    // modulationPath confirms.
    s.look.setModulatedValue(0.4f, true);
    const auto image = drawSlider(s, w, h);
    // y 80 is in the solid part of the bar, between 40 and 100, so an alpha of 102 comes from the
    // grey state and not from the fade.
    const auto inBar = pixel(image, w / 2, 0.4f * h);
    EXPECT_NEAR(inBar.getAlpha(), 0.4f * 255, 3);
    EXPECT_TRUE(s.look.modulationPath.isEmpty());
    EXPECT_NEAR(pixel(image, 0, 0.1f * h).getAlpha(), 0.4f * 255, 30);
}

TEST(SliderLook, ModulationBarRunsFromValueToModulatedValue)
{
    const int w = 60, h = 200;
    LookedSlider s(juce::Slider::LinearVertical, 0.8);
    // The value 0.8 lies at y 40 and the modulated value 0.4 at y 120, so the darker bar spans
    // these two heights.
    s.look.setModulatedValue(0.4f, true);
    const auto image = drawSlider(s, w, h);
    const auto dark = Varnik::blue.darker(1.0f);
    // Centre column between 0.2 h and 0.6 h: the darker main colour; beside it the bar.
    EXPECT_GT(shareOf(image, {w / 2 - 1, static_cast<int>(0.3f * h), 2, static_cast<int>(0.25f * h)}, dark, 2), 0.99f);
    // y 140 is below the modulated value and inside the fading half. The expected colour takes its
    // alpha from the pixel itself, so the check is about the hue only.
    EXPECT_TRUE(near(pixel(image, w / 2, 0.7f * h), Varnik::blue.withAlpha(pixel(image, w / 2, 0.7f * h).getAlpha()), 3));
    // x 12 lies beside the narrow modulation bar, where the ordinary fill must still show.
    EXPECT_TRUE(near(pixel(image, 12, 0.4f * h), Varnik::blue, 2));
}

TEST(SliderLook, CentredHorizontalSliderFillsFromTheMiddle)
{
    const int w = 200, h = 40;
    // The three values cover no fill, a fill to the left from 40 to 100, and a fill to the right
    // from 100 to 160.
    for (const double value : {0.5, 0.2, 0.8})
    {
        SCOPED_TRACE(value);
        LookedSlider s(juce::Slider::LinearHorizontal, value);
        s.look.isCentered = true;
        const auto image = drawSlider(s, w, h);
        const int p = static_cast<int>(value * w);
        // Thumb: white rounded bar at the value.
        EXPECT_TRUE(near(pixel(image, p, h / 2), juce::Colours::white, 30)) << pixel(image, p, h / 2).toDisplayString(true);
        // The bar lies between the middle and the value, on the value's side only.
        const int lo = std::min(p, w / 2), hi = std::max(p, w / 2);
        // At 0.5 both ends are 100 and there is no bar to sample. Otherwise an inset of 4 at each
        // end keeps the sample clear of the thumb.
        if (hi - lo > 10)
            EXPECT_GT(shareOf(image, {lo + 4, 5, hi - lo - 8, 6}, Varnik::blue, 2), 0.99f);
        // Picks a spot on the side away from the value. For 0.2 the thumb is at 40 and x 175 to
        // 185 must be empty; for 0.8 it is x 15 to 25.
        const int away = p < w / 2 ? w - 20 : 20;
        EXPECT_EQ(coverage(image, {away - 5, 5, 10, 6}), 0.0f);
    }
}

TEST(SliderLook, PathsAreCachedUntilValueAreaOrModulationChange)
{
    LookedSlider s(juce::Slider::LinearVertical, 0.3);
    TestFrame frame;
    frame.hold(s, {0, 0, 40, 120});
    paint(s);
    ASSERT_FALSE(s.look.valuePath.isEmpty());
    // The bounds stand in for the path: the second paint must leave them unchanged, and a higher
    // value must move their top.
    const auto bounds = s.look.valuePath.getBounds();
    paint(s);
    EXPECT_EQ(s.look.valuePath.getBounds(), bounds);
    s.look.setModulatedValue(0.3f, false); // unchanged value still empties the caches
    EXPECT_TRUE(s.look.valuePath.isEmpty());
    paint(s);
    // No notification is sent, so the look has to notice the new value itself when it next paints.
    s.slider.setValue(0.6, juce::dontSendNotification);
    paint(s);
    // y grows downwards, so the larger value gives a path with a smaller top.
    EXPECT_LT(s.look.valuePath.getBounds().getY(), bounds.getY());
    EXPECT_FLOAT_EQ(s.look.cachedValue, 0.6f);
    // The new size reaches the slider through resized, and the next paint has to pick up the new
    // height.
    s.setSize(40, 150);
    paint(s);
    EXPECT_EQ(s.look.cachedHeight, 150);
}

namespace
{
// The point of a knob's ring at angle `a` (clockwise from twelve o'clock).
juce::Point<float> onRing(float cx, float cy, float r, float a)
{
    // Sine gives x and negated cosine gives y because y grows downwards: angle 0 is the top of the
    // ring, and pi / 2 its right side.
    return {cx + r * std::sin(a), cy - r * std::cos(a)};
}
} // namespace

// The ring's gap points at the value: 1.2 pi at the minimum, 2.8 pi at the maximum.
TEST(SliderLook, KnobGapPointsAtTheValue)
{
    for (const float height : {defaultEditorHeight, maximumEditorHeight})
        for (const double value : {0.0, 0.5, 1.0})
        {
            SCOPED_TRACE(testing::Message() << height << " " << value);
            const int size = 120;
            LookedSlider s(juce::Slider::RotaryHorizontalVerticalDrag, value);
            const auto image = drawSlider(s, size, size, height);
            // The ring is inset from the edge of the 120 pixel square by the vertical margin,
            // which changes with the editor height.
            const float r = size / 2 - metricsAt(height).getVerticalMargin();
            // The knob turns through 1.6 pi. The minimum is at the lower left, 0.5 gives 2 pi,
            // which is straight up, and the maximum is at the lower right.
            const float gap = 1.2f * pi + static_cast<float>(value) * 1.6f * pi;
            const auto atGap = onRing(60, 60, r, gap);
            // The point half a turn from the gap must be painted, which shows that the ring itself
            // is there.
            const auto opposite = onRing(60, 60, r, gap + pi);
            EXPECT_EQ(pixel(image, atGap.x, atGap.y).getAlpha(), 0) << atGap.toString();
            EXPECT_TRUE(near(pixel(image, opposite.x, opposite.y), Varnik::blue, 60)) << opposite.toString();
            // The dot, a small stroked circle, sits inside the ring just above the gap: its
            // outline crosses the radius at r - d and r - 2d, its centre stays empty.
            const float d = 0.18f * r;
            // With r at 50, d is 9 and the two crossings lie at 41 and 32 from the centre.
            for (const float along : {r - d, r - 2.0f * d})
            {
                const auto edge = onRing(60, 60, along, gap);
                EXPECT_GT(pixel(image, edge.x, edge.y).getAlpha(), 60) << edge.toString();
            }
        }
}

TEST(SliderLook, KnobModulationArcRunsFromValueToModulatedValue)
{
    const int size = 120;
    LookedSlider s(juce::Slider::RotaryHorizontalVerticalDrag, 0.25);
    s.look.setModulatedValue(0.75f, true);
    const auto image = drawSlider(s, size, size);
    const float vm = metricsAt(defaultEditorHeight).getVerticalMargin();
    // The arc's radius is larger than that of the ring, which is inset by the full vertical
    // margin, so the arc runs outside the ring and can be sampled separately.
    const float radius = 60 - 0.4f * vm;
    const auto dark = Varnik::blue.darker(1.0f);
    // Gives 1.6 pi to 2.4 pi, so the middle of the arc is at 2 pi, the top of the knob.
    const float from = 1.2f * pi + 0.25f * 1.6f * pi, to = 1.2f * pi + 0.75f * 1.6f * pi;
    const auto inside = onRing(60, 60, radius, 0.5f * (from + to));
    EXPECT_TRUE(near(pixel(image, inside.x, inside.y), dark, 30)) << pixel(image, inside.x, inside.y).toDisplayString(true);
    // A little past the arc's end nothing may be drawn, which proves that the arc stops at the
    // modulated value.
    const auto beyond = onRing(60, 60, radius, to + 0.2f);
    EXPECT_EQ(pixel(image, beyond.x, beyond.y).getAlpha(), 0);
    // Grey knobs show no modulation and drawSlider the ring at 0.4.
    s.look.isGrey = true;
    const auto grey = drawSlider(s, size, size);
    EXPECT_EQ(pixel(grey, inside.x, inside.y).getAlpha(), 0);
}

namespace
{
// Points of the knob picture for a value.
std::vector<juce::Point<float>> picture(const std::string& name, double value, int w = 100, int h = 100)
{
    LookedSlider s(juce::Slider::RotaryHorizontalVerticalDrag, value);
    // The size is set before drawing so that resized gives the slider its bounds.
    s.setSize(w, h);
    s.look.hasImage = true;
    s.look.imageName = name;
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    // Calls the picture method directly, without ring or text, because the test reads the path it
    // leaves in imagePath and not the image.
    s.look.drawImage(g, 0, 0, w, h, s.slider);
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator it(s.look.imagePath);
    // Keeps only start points and line ends, so one start and 40 lines give 41 points. A picture
    // that draws nothing gives an empty list.
    while (it.next())
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back({it.x1, it.y1});
    return points;
}

// Maps a wave level to y in a picture 100 high: 1 becomes 34, 0 becomes 50 and -1 becomes 66.
float wave(float shape)
{
    return 50.0f - 16.0f * shape;
}
} // namespace

TEST(SliderLook, WaveformKnobMorphsThroughItsWaves)
{
    // The bars separate the picture's name from its list of waves. The last entry, duty, adds a
    // stretch above 0.8 in which the square narrows.
    const std::string name = "waveform|sin|tri|saw|sqr|duty";
    struct Case
    {
        const char* what;
        double value;
        std::function<float(float t)> shape; // -1..1, up positive
    };
    // Sine, triangle and square lie at 0, 1 and 3 steps of 0.8 / 3. From 0.8 to 1 the square's
    // duty shrinks from one half to 15 percent. The small 1e-6 in that case keeps point 6, at 6 /
    // 40 = 0.15, on the high side despite float rounding.
    const Case cases[] = {
        {"sine at 0", 0.0, [](float t) { return std::sin(2 * pi * t); }},
        {"triangle at 0.8 / 3", 0.8 / 3.0,
         [](float t) {
             // Shifts the phase by a quarter so the triangle starts at 0 like the sine: t = 0
             // gives 4 * 0.25 - 1 = 0, and t = 0.25 gives 1.
             float u = t + 0.25f;
             if (u > 1)
                 u -= 1;
             return 4 * std::min(u, 1 - u) - 1;
         }},
        {"square at half duty at 0.8", 0.8, [](float t) { return t <= 0.5f ? 1.0f : -1.0f; }},
        {"square at 15 % duty at 1", 1.0, [](float t) { return t <= 0.15f + 1e-6f ? 1.0f : -1.0f; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto points = picture(name, c.value);
        ASSERT_EQ(points.size(), 41u);
        for (int i = 0; i <= 40; ++i)
        {
            const float t = i / 40.0f;
            // The second letter of the label picks out the two square cases, whose first and last
            // points sit on the middle line at 50. Renaming a case can therefore change what is
            // checked.
            const bool edge = c.what[1] == 'q' && (i == 0 || i == 40);
            // The 40 steps of 0.8 span x 34 to 66.
            EXPECT_NEAR(points[static_cast<std::size_t>(i)].x, 34.0f + i * 32.0f / 40.0f, 1e-3f);
            EXPECT_NEAR(points[static_cast<std::size_t>(i)].y, edge ? 50.0f : wave(c.shape(t)), 2e-3f) << i;
        }
    }
}

TEST(SliderLook, WaveformWithoutListMorphsTheFourWavesWithoutDuty)
{
    // Value 1 without duty is the plain square at half period.
    const auto points = picture("waveform", 1.0);
    ASSERT_EQ(points.size(), 41u);
    // Point 20 is at t = 0.5 and still high, and point 21 is already low, so the edge falls at
    // half the period.
    EXPECT_NEAR(points[20].y, wave(1.0f), 1e-3f);
    EXPECT_NEAR(points[21].y, wave(-1.0f), 1e-3f);
    // Half way between sin (value 1/3 x 1) ... at value 1/6 half sine, half triangle.
    const auto mixed = picture("waveform", 1.0 / 6.0);
    const float t = 10 / 40.0f;
    // Without duty the waves are 1/3 apart, so 1/6 is half way between the first two. At t = 0.25
    // sine and triangle both peak, and the mix is 34.
    EXPECT_NEAR(mixed[10].y, 0.5f * wave(std::sin(2 * pi * t)) + 0.5f * wave(1.0f), 2e-3f);
    // Unknown names drawSlider nothing.
    EXPECT_TRUE(picture("spiral", 0.5).empty());
}

TEST(SliderLook, OtherKnobPictures)
{
    // shape at 0: one cosine hump w/3 wide, centred.
    const auto hump = picture("shape", 0.0, 90, 100);
    ASSERT_EQ(hump.size(), 41u);
    // For a width of 90 the hump is 30 wide and runs from x 30 to 60.
    EXPECT_NEAR(hump.front().x, 45.0f - 15.0f, 1e-3f);
    EXPECT_NEAR(hump.back().x, 45.0f + 15.0f, 1e-3f);
    EXPECT_NEAR(hump[20].y, 60.0f - 25.0f, 1e-3f);
    // Warmth: an odd curve through the centre, steeper with the value.
    const auto soft = picture("warmth", 0.0), hard = picture("warmth", 100.0);
    // The slider's range ends at 1, so the 100 passed for the hard curve is clamped to 1.
    ASSERT_EQ(soft.size(), 41u);
    EXPECT_NEAR(soft[20].y, 50.0f, 1e-3f);
    EXPECT_NEAR(soft.back().y, 35.0f, 1e-3f);
    // Point 24 is just right of the centre. A smaller y there means that the curve has climbed
    // further, so it is steeper.
    EXPECT_LT(hard[24].y, soft[24].y);
    // Double filter: a plateau that widens to the right above 0.5.
    const auto narrow = picture("doublefilter", 0.5), wide = picture("doublefilter", 1.0);
    // An empty list must stop the test here, because front would then be invalid.
    ASSERT_FALSE(narrow.empty());
    EXPECT_NEAR(narrow.front().x, 32.0f, 1e-3f);
    EXPECT_GT(wide.front().x, narrow.front().x);
}

namespace
{
// Builds a slider for the sheet and returns it as a plain component. A negative modulated value,
// the default, means no modulation, and the value with two decimals becomes the fixed text.
std::unique_ptr<juce::Component> sheetSlider(juce::Slider::SliderStyle style, double value, bool grey = false,
                                             float modulated = -1.0f, juce::Colour colour = Varnik::blue)
{
    auto s = std::make_unique<LookedSlider>(style, value);
    s->look.isGrey = grey;
    s->look.mainColor = colour;
    s->look.valueText = juce::String(value, 2);
    if (modulated >= 0.0f)
        s->look.setModulatedValue(modulated, true);
    return s;
}

// Registers the samples during static initialisation. The grey ones are given a modulated value
// too, although a grey look does not show it.
[[maybe_unused]] const bool sliderEntries[] = {
    ControlsSheet::add({"Slider look vertical", 30, 90,
                        [](ProductFixture&) { return sheetSlider(juce::Slider::LinearVertical, 0.7); }}),
    ControlsSheet::add({"Slider look modulated", 30, 90,
                        [](ProductFixture&) {
                            return sheetSlider(juce::Slider::LinearVertical, 0.7, false, 0.3f, Varnik::orange);
                        }}),
    ControlsSheet::add({"Slider look grey", 30, 90,
                        [](ProductFixture&) { return sheetSlider(juce::Slider::LinearVertical, 0.4, true, 0.8f); }}),
    ControlsSheet::add({"Slider look centred", 90, 20,
                        [](ProductFixture&) {
                            auto s = sheetSlider(juce::Slider::LinearHorizontal, 0.3);
                            // The cast back is valid because sheetSlider creates a LookedSlider.
                            static_cast<LookedSlider&>(*s).look.isCentered = true;
                            return s;
                        }}),
    ControlsSheet::add({"Slider look knob", 50, 50,
                        [](ProductFixture&) {
                            return sheetSlider(juce::Slider::RotaryHorizontalVerticalDrag, 0.35, false, 0.7f,
                                               Varnik::green);
                        }}),
    ControlsSheet::add({"Slider look knob grey", 50, 50,
                        [](ProductFixture&) {
                            return sheetSlider(juce::Slider::RotaryHorizontalVerticalDrag, 0.8, true, 0.2f);
                        }}),
    ControlsSheet::add({"Slider look waveform knob", 50, 50,
                        [](ProductFixture&) {
                            auto s = sheetSlider(juce::Slider::RotaryHorizontalVerticalDrag, 0.3);
                            auto& l = static_cast<LookedSlider&>(*s).look;
                            l.hasImage = true;
                            l.imageName = "waveform|sin|tri|saw|sqr|duty";
                            return s;
                        }}),
};
} // namespace
