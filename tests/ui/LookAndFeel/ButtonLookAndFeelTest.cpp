/*
 * Draws toggle and text buttons through ButtonLookAndFeel and checks the pixels that come out. A
 * small component pairs a button with its own look, a test sets the look's public fields, and
 * drawButton places the pair in a frame and returns its picture. Glyph shapes are also checked
 * directly as paths, without drawing. The end of the file registers rows of such buttons with
 * ControlsSheet, reusing the same component. A look's fields have to be set before the drawing
 * they should affect.
 */
#include <memory>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/ButtonLookAndFeel.h"

using namespace quarzel::ui_test;

namespace
{
// A toggle or text button drawn by its own look.
template <typename ButtonType>
struct LookedButton : juce::Component
{
    explicit LookedButton(const juce::String& text = {}, bool on = false)
    {
        button.setButtonText(text);
        button.setToggleState(on, juce::dontSendNotification);
        // JUCE keeps a reference to the look without owning it, so the look has to live as long as
        // the button uses it.
        button.setLookAndFeel(&look);
        addAndMakeVisible(button);
    }
    // JUCE expects no component to refer to a look any more when that look is destroyed, so the
    // button lets go of it first.
    ~LookedButton() override { button.setLookAndFeel(nullptr); }
    void resized() override { button.setBounds(getLocalBounds()); }

    // Declared before the button: members are destroyed in reverse order, so the look outlives the
    // button that draws with it.
    ButtonLookAndFeel look;
    ButtonType button;
};

using Toggle = LookedButton<juce::ToggleButton>;
using Text = LookedButton<juce::TextButton>;

// The frame is local to the call, so the component is taken out again before the frame goes. The
// caller keeps ownership and can go on using the component, as the pill test does. The editor
// height is a parameter because line widths and the like may depend on it.
juce::Image drawButton(juce::Component& c, int w, int h, float height = defaultEditorHeight)
{
    TestFrame frame(height);
    frame.hold(c, {0, 0, w, h});
    auto image = paint(c);
    frame.removeChildComponent(&c);
    return image;
}

// Walks the size of the first image, so both have to be drawn at the same width and height for a
// full comparison. A single differing pixel is enough to make them unequal.
bool sameImages(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}
} // namespace

TEST(ButtonLook, Defaults)
{
    ButtonLookAndFeel look;
    EXPECT_EQ(look.onText, "ON");
    EXPECT_EQ(look.offText, "OFF");
    EXPECT_EQ(look.mainColor, Varnik::blue);
    EXPECT_EQ(look.onFillColor, juce::Colours::black);
    EXPECT_TRUE(look.drawFrame);
    EXPECT_EQ(look.maxTextCharacterCount, -1);
}

// On: filled in the main colour with black text; off: a frame in the main colour around an
// empty inside with the text in the main colour.
TEST(ButtonLook, PlainToggleShowsOnFilledAndOffFramed)
{
    for (const float height : {defaultEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        // Neither button has a text of its own, so the look's onText and offText are shown.
        Toggle on({}, true), off({}, false);
        const auto lit = drawButton(on, 80, 40, height);
        const auto dark = drawButton(off, 80, 40, height);
        EXPECT_GT(shareOf(lit, {2, 2, 10, 10}, Varnik::blue, 2), 0.99f);
        // Black text pixels in the middle when on; main-colour text pixels when off.
        EXPECT_GT(shareOf(lit, {20, 10, 40, 20}, juce::Colours::black, 60), 0.02f);
        EXPECT_EQ(coverage(dark, {4, 4, 10, 10}), 0.0f);
        // This pixel lies on the frame at the left edge and may be partly transparent. Setting its
        // alpha to 255 leaves just the colour to compare.
        EXPECT_TRUE(near(dark.getPixelAt(0, 20).withAlpha(static_cast<juce::uint8>(255)), Varnik::blue, 2));
        EXPECT_GT(coverage(dark, {20, 10, 40, 20}), 0.02f);
        // "ON" and "OFF" are different texts.
        Toggle offOn({}, false);
        // An off toggle that says "ON" differs from the normal off picture in its text alone,
        // which proves that offText reaches the drawing.
        offOn.look.offText = "ON";
        EXPECT_FALSE(sameImages(drawButton(offOn, 80, 40, height), dark));
    }
}

TEST(ButtonLook, GreyToggleDrawsAtAlphaFourTenths)
{
    Toggle on({}, true);
    on.look.isGrey = true;
    const auto image = drawButton(on, 80, 40);
    // 0.4 x 255 = 102.
    EXPECT_NEAR(image.getPixelAt(3, 3).getAlpha(), 102, 2);
    EXPECT_TRUE(near(image.getPixelAt(3, 3).withAlpha(static_cast<juce::uint8>(255)), Varnik::blue, 3));
}

TEST(ButtonLook, LongTextsAreCutToTheCharacterCount)
{
    struct Case
    {
        int limit;
        const char* shown;
    };
    // A limit of 3 keeps the first three letters. Both -1 and 0 mean no limit, and a limit of 10
    // exceeds the six letters, so the whole text stays.
    for (const auto& c : {Case{3, "SAW"}, Case{-1, "SAWTOO"}, Case{0, "SAWTOO"}, Case{10, "SAWTOO"}})
    {
        SCOPED_TRACE(c.limit);
        Toggle cut("SAWTOO", false), expected(c.shown, false);
        cut.look.maxTextCharacterCount = c.limit;
        // The cut button has to look exactly like one whose text was short from the start, which
        // also rules out an added ellipsis.
        EXPECT_TRUE(sameImages(drawButton(cut, 90, 30), drawButton(expected, 90, 30)));
    }
    Toggle cut("SAWTOO", false), full("SAWTOO", false);
    cut.look.maxTextCharacterCount = 3;
    // Guards the comparisons above: if the text did not affect the picture, they would pass for
    // any limit.
    EXPECT_FALSE(sameImages(drawButton(cut, 90, 30), drawButton(full, 90, 30)));
}

TEST(ButtonLook, ForcedSquareIsCentredAndGlyphScaledFromTheLeft)
{
    Toggle square("saw", true);
    square.look.forceSquare = true;
    // In 40 x 20 the square has side 20 and starts at (40 - 20) / 2 = 10, so it covers columns 10
    // to 29. The two empty areas checked below are columns 0 to 8 and 31 to 39.
    const auto image = drawButton(square, 40, 20);
    EXPECT_EQ(coverage(image, {0, 0, 9, 20}), 0.0f);
    EXPECT_EQ(coverage(image, {31, 0, 9, 20}), 0.0f);
    EXPECT_GT(shareOf(image, {11, 1, 3, 3}, Varnik::blue, 2), 0.99f);

    juce::Path stroke, fill;
    ASSERT_TRUE(ButtonLookAndFeel::glyphFor("saw", 20, 20, 1, stroke, fill));
    const auto bounds = stroke.getBounds();
    EXPECT_NEAR(bounds.getX(), 3.0f, 1e-4f); // 0.15 x 20 from the button's left edge
    // 0.85 x 20, which leaves the same margin of 3 on the right.
    EXPECT_NEAR(bounds.getRight(), 17.0f, 1e-4f);
}

TEST(ButtonLook, CustomColoursReplaceTheMainColour)
{
    Toggle on({}, true), off({}, false);
    // Both toggles get the same settings, so the different results below come from the toggle
    // state alone.
    for (auto* t : {&on, &off})
    {
        t->look.useCustomColors = true;
        t->look.onFillColor = Varnik::green;
        t->look.offFillColor = Varnik::red;
        t->look.drawFrame = false;
    }
    EXPECT_GT(shareOf(drawButton(on, 60, 30), {1, 1, 8, 8}, Varnik::green, 2), 0.99f);
    // The red offFillColor leaves the top four rows empty: without a gradient it does not fill the
    // button, and the frame is switched off.
    EXPECT_EQ(coverage(drawButton(off, 60, 30), {0, 0, 60, 4}), 0.0f);
}

TEST(ButtonLook, GradientOffStateIsFaint)
{
    Toggle off({}, false);
    off.look.useGradient = true;
    off.look.useCustomColors = true;
    off.look.offFillColor = Varnik::white;
    off.look.drawFrame = false;
    const auto image = drawButton(off, 60, 100);
    // Close to the bottom the fill has an alpha of about 0.2 x 255 = 51. The tolerance allows for
    // the gradient not having quite reached its end at row 98.
    EXPECT_NEAR(image.getPixelAt(30, 98).getAlpha(), 51, 4);
    // Darker at the top than at the bottom.
    EXPECT_LT(image.getPixelAt(2, 2).getRed(), image.getPixelAt(2, 97).getRed());
}

// The power symbol keeps full colour when grey, dims when off; the record symbol toggles
// between a red disc and a red rounded square.
TEST(ButtonLook, StateAndRecordSymbols)
{
    // The symbol needs isStateButton and isWaveform together. The record symbol below likewise
    // pairs isRecordButton with isWaveform.
    auto power = [](bool on, bool grey) {
        Toggle t({}, on);
        t.look.isStateButton = t.look.isWaveform = true;
        t.look.isGrey = grey;
        t.look.mainColor = Varnik::orange;
        return drawButton(t, 100, 100);
    };
    // The arc passes the left of the circle (radius 30 around the centre).
    const auto lit = power(true, true);
    EXPECT_TRUE(near(lit.getPixelAt(20, 50), Varnik::orange, 30)) << lit.getPixelAt(20, 50).toDisplayString(true);
    // The stroke up from the centre, and the gap at the top beside it.
    EXPECT_GT(lit.getPixelAt(50, 35).getAlpha(), 200);
    // This point is 10 left of and 28 above the centre, at a distance of about 29.7. It would lie
    // on a closed circle of radius 30, so its being empty proves the gap.
    EXPECT_EQ(lit.getPixelAt(40, 22).getAlpha(), 0);
    // Off and not grey gives 0.4 x 255 = 102, while the button above was grey and kept its full
    // colour.
    EXPECT_NEAR(power(false, false).getPixelAt(20, 50).getAlpha(), 102, 10);

    auto record = [](bool on) {
        Toggle t({}, on);
        t.look.isRecordButton = t.look.isWaveform = true;
        return drawButton(t, 100, 100);
    };
    // A disc filling the 50 x 50 square when off, a rounded square of 30 when on.
    const auto stopped = record(false), recording = record(true);
    EXPECT_TRUE(near(stopped.getPixelAt(50, 50), juce::Colours::red));
    EXPECT_TRUE(near(recording.getPixelAt(50, 50), juce::Colours::red));
    // Tells a square from a smaller disc: (37, 37) is about 18.4 from the centre, inside a square
    // reaching from 35 to 65 but outside a disc of radius 15.
    EXPECT_TRUE(near(recording.getPixelAt(37, 37), juce::Colours::red));
    // This point is 22 above the centre, inside the disc's radius of 25 but beyond the square's
    // half side of 15. It is therefore red when stopped and empty when recording.
    EXPECT_TRUE(near(stopped.getPixelAt(50, 28), juce::Colours::red));
    EXPECT_EQ(recording.getPixelAt(50, 28).getAlpha(), 0);
    // The ring around it in palette white.
    const float lw = metricsAt(defaultEditorHeight).getLineWidth();
    // The disc's left edge is at 50 - 25 = 25 and the ring lies four line widths further out. The
    // line width has to come from the editor height drawButton uses by default, or the sample
    // would miss the ring.
    const int ring = static_cast<int>(50 - 25 - 4 * lw);
    EXPECT_TRUE(near(stopped.getPixelAt(ring, 50), Varnik::white, 30)) << stopped.getPixelAt(ring, 50).toDisplayString(true);
}

TEST(ButtonLook, GlyphsFollowTheirTexts)
{
    struct Case
    {
        const char* text;
        std::vector<juce::Point<float>> passes; // in a 100 x 100 box
        std::vector<juce::Point<float>> misses;
        bool filled;
    };
    // The listed points lie between 15 and 85 across and between 25 and 75 down, so the outline
    // keeps margins of 0.15 and 0.25 of the box. Positions such as 29 and 71 are 0.2 and 0.8 of
    // the inner width: 15 + 0.2 x 70 = 29. The misses separate similar shapes: saw starts at the
    // bottom left and isaw at the top left, so each one's start is the other's miss.
    const Case cases[] = {
        {"tri", {{15, 50}, {32.5f, 25}, {67.5f, 75}, {85, 50}}, {{50, 25}}, false},
        {"saw", {{15, 75}, {85, 25}, {85, 75}}, {{15, 25}}, false},
        {"isaw", {{15, 25}, {85, 75}, {85, 25}}, {{15, 75}}, false},
        {"sqr", {{15, 25}, {50, 25}, {50, 75}, {85, 75}}, {{85, 25}}, false},
        {"stop", {{29, 75}, {71, 75}, {85, 25}}, {{50, 25}}, false},
        {"rampUp", {{29, 75}, {50, 75}, {71, 25}}, {{71, 75}}, false},
        {"lowpass", {{15, 37.5f}, {43, 37.5f}, {85, 75}}, {{15, 75}}, false},
        {"notch", {{15, 37.5f}, {85, 37.5f}}, {{50, 25}}, false},
        {"serial", {{85, 50}, {50, 50}, {15, 68.75f}}, {}, true},
        {"forward", {{15, 50}, {85, 25}, {85, 75}}, {}, true},
        {"forward/backward", {{15, 30}, {85, 70}}, {}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        juce::Path stroke, fill;
        ASSERT_TRUE(ButtonLookAndFeel::glyphFor(c.text, 100, 100, 2, stroke, fill));
        for (const auto& p : c.passes)
        {
            juce::Point<float> nearest;
            // The path gives its point closest to p. A distance under 0.6 counts as passing
            // through p; the misses have to stay more than 3 away, so a near hit satisfies neither
            // check.
            stroke.getNearestPoint(p, nearest);
            EXPECT_LT(nearest.getDistanceFrom(p), 0.6f) << p.toString();
        }
        for (const auto& p : c.misses)
        {
            juce::Point<float> nearest;
            stroke.getNearestPoint(p, nearest);
            EXPECT_GT(nearest.getDistanceFrom(p), 3.0f) << p.toString();
        }
        // Among these cases the fill path is used by the routing and direction symbols; the
        // waveform and filter shapes are strokes alone.
        EXPECT_EQ(!fill.isEmpty(), c.filled);
    }
    juce::Path stroke, fill;
    // An unknown text returns false and adds nothing to the stroke. The next test shows what a
    // waveform button draws in that case.
    EXPECT_FALSE(ButtonLookAndFeel::glyphFor("hexagon", 100, 100, 2, stroke, fill));
    EXPECT_TRUE(stroke.isEmpty());
}

TEST(ButtonLook, WaveformButtonDrawsTheGlyphInWhiteOrOnlyItsRectangle)
{
    Toggle saw("saw", false), unknown("hexagon", false);
    saw.look.isWaveform = unknown.look.isWaveform = true;
    const auto glyph = drawButton(saw, 100, 60), plain = drawButton(unknown, 100, 60);
    // Rising line of the saw through the middle (50, 30) in white.
    const auto onLine = glyph.getPixelAt(50, 30);
    // The slanted line need not cover the whole pixel, so a moderate alpha is enough and the
    // colour is compared with the alpha set to 255.
    EXPECT_GT(onLine.getAlpha(), 120);
    EXPECT_TRUE(near(onLine.withAlpha(static_cast<juce::uint8>(255)), juce::Colours::white, 2)) << onLine.toDisplayString(true);
    // The inside stays empty, so the unknown name is not written out as text either. The rectangle
    // shows in the top two rows.
    EXPECT_EQ(coverage(plain, {10, 10, 80, 40}), 0.0f);
    EXPECT_GT(coverage(plain, {0, 0, 100, 2}), 0.5f);
}

TEST(ButtonLook, TextButtonIsAPill)
{
    Text button("GO");
    button.look.mainColor = Varnik::mauve;
    const auto image = drawButton(button, 100, 30);
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0); // rounded corner
    // With ends rounded at half the height of 30, these two points are the centres of the round
    // ends, well clear of the text in the middle.
    EXPECT_TRUE(near(image.getPixelAt(15, 15), Varnik::mauve, 2));
    EXPECT_TRUE(near(image.getPixelAt(85, 15), Varnik::mauve, 2));
    // Black text in the middle.
    EXPECT_GT(shareOf(image, {35, 5, 30, 20}, juce::Colours::black, 60), 0.02f);

    // Pressed: white; highlighted: brighter.
    juce::Image down(juce::Image::ARGB, 100, 30, true), over(juce::Image::ARGB, 100, 30, true);
    {
        juce::Graphics g(down);
        // Called directly because the pressed and highlighted states are plain arguments here and
        // need no mouse. The colour argument is left at its default: the expected results come
        // from white and from the look's mainColor.
        button.look.drawButtonBackground(g, button.button, {}, false, true);
        juce::Graphics h(over);
        button.look.drawButtonBackground(h, button.button, {}, true, false);
    }
    EXPECT_TRUE(near(down.getPixelAt(50, 15), juce::Colours::white));
    EXPECT_TRUE(near(over.getPixelAt(50, 15), Varnik::mauve.brighter(0.4f)));
    button.look.largeFont = true;
    // The large font takes 0.9 of the button height: 0.9 x 30 = 27.
    EXPECT_NEAR(button.look.getTextButtonFont(button.button, 30).getHeight(), 27.0f, 1e-4f);
}

namespace
{
// A row of toggles as the radio and on/off controls use them.
struct ToggleRow : juce::Component
{
    // Runs each setup once on a fresh toggle before the row is laid out, so the setups decide the
    // texts, states and look flags while the row decides the positions.
    explicit ToggleRow(std::vector<std::function<void(Toggle&)>> setups)
    {
        for (auto& setup : setups)
        {
            auto t = std::make_unique<Toggle>();
            setup(*t);
            addAndMakeVisible(*t);
            toggles.push_back(std::move(t));
        }
    }
    void resized() override
    {
        // Needs at least one toggle, because the width is divided by their number. Whole pixels
        // are used: a width of 330 with 16 toggles gives 20 each, less one pixel on either side,
        // and leaves 10 unused at the right.
        const int w = getWidth() / static_cast<int>(toggles.size());
        for (std::size_t i = 0; i < toggles.size(); ++i)
            toggles[i]->setBounds(static_cast<int>(i) * w + 1, 0, w - 2, getHeight());
    }
    // Held by pointer because JUCE components can be neither copied nor moved, while a growing
    // vector relocates its elements.
    std::vector<std::unique_ptr<Toggle>> toggles;
};

// The returned function copies the pointer, not the characters, so the text has to outlive it. The
// string literals used below do.
std::function<void(Toggle&)> glyph(const char* text, bool on)
{
    return [=](Toggle& t) {
        t.button.setButtonText(text);
        t.button.setToggleState(on, juce::dontSendNotification);
        t.look.isWaveform = true;
    };
}

// The array exists so that the add calls run during static initialisation; its values are not
// read. The component for an entry is created when its function is called, not at registration.
[[maybe_unused]] const bool buttonEntries[] = {
    ControlsSheet::add({"Button look toggles", 160, 20,
                        [](ProductFixture&) {
                            // From left to right: on, off, on but grey, and a text cut to "SAW".
                            return std::make_unique<ToggleRow>(std::vector<std::function<void(Toggle&)>>{
                                [](Toggle& t) { t.button.setToggleState(true, juce::dontSendNotification); },
                                [](Toggle&) {},
                                [](Toggle& t) {
                                    t.button.setToggleState(true, juce::dontSendNotification);
                                    t.look.isGrey = true;
                                },
                                [](Toggle& t) {
                                    t.button.setButtonText("SAWTOOTH");
                                    t.look.maxTextCharacterCount = 3;
                                },
                            });
                        }}),
    ControlsSheet::add({"Button look glyphs", 330, 20,
                        [](ProductFixture&) {
                            std::vector<std::function<void(Toggle&)>> setups;
                            const char* names[] = {"sin",      "tri",       "saw",    "isaw",     "sqr",
                                                   "rand",     "lowpass",   "hipass", "bandpass", "notch",
                                                   "lowshelf", "serial",    "parallel2", "parallel4",
                                                   "forward",  "forward/backward"};
                            // The states alternate along the row, so the sixteen glyphs show eight
                            // on and eight off.
                            bool on = true;
                            for (const char* n : names)
                            {
                                setups.push_back(glyph(n, on));
                                on = !on;
                            }
                            return std::make_unique<ToggleRow>(setups);
                        }}),
    ControlsSheet::add({"Button look power and record", 80, 25,
                        [](ProductFixture&) {
                            // From left to right: power on, power off, record off, record on.
                            return std::make_unique<ToggleRow>(std::vector<std::function<void(Toggle&)>>{
                                [](Toggle& t) {
                                    t.look.isStateButton = t.look.isWaveform = true;
                                    t.button.setToggleState(true, juce::dontSendNotification);
                                },
                                [](Toggle& t) { t.look.isStateButton = t.look.isWaveform = true; },
                                [](Toggle& t) { t.look.isRecordButton = t.look.isWaveform = true; },
                                [](Toggle& t) {
                                    t.look.isRecordButton = t.look.isWaveform = true;
                                    t.button.setToggleState(true, juce::dontSendNotification);
                                },
                            });
                        }}),
    ControlsSheet::add({"Button look text button", 50, 16,
                        [](ProductFixture&) {
                            auto b = std::make_unique<Text>("RANDOM");
                            b->look.mainColor = Varnik::yellow;
                            return b;
                        }}),
};
} // namespace
