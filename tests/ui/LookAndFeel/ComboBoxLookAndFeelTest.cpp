/*
 * Draws combo box popup items, popup backgrounds and preset buttons into transparent images, then
 * checks single pixels, the share of a colour inside a region, and font heights. The popup tests
 * call the look's draw methods directly on a Graphics, while the button tests wrap a real JUCE
 * button in PresetButton and render it through drawComboBox. Expected colours are derived from the
 * Varnik palette. The components at the end take no part in the tests: they are handed to
 * ControlsSheet while static objects are initialised.
 */
#include <memory>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/ComboBoxLookAndFeel.h"
#include "LookAndFeel/PresetButtonLookAndFeel.h"

using namespace quarzel::ui_test;

namespace
{
// Draws one active item without separator, submenu or shortcut text onto a cleared image, so
// pixels the look leaves alone keep alpha 0. A null colour lets the look fall back to its
// popupColour.
juce::Image popupItem(ComboBoxLookAndFeel& look, bool highlighted, bool ticked, const juce::Colour* colour,
                      const juce::Drawable* icon = nullptr, const juce::String& text = "ITEM")
{
    juce::Image image(juce::Image::ARGB, 120, 30, true);
    juce::Graphics g(image);
    look.drawPopupMenuItem(g, {0, 0, 120, 30}, false, true, highlighted, ticked, false, text, {}, icon, colour);
    return image;
}

// Samples near the top left, away from the centred text, so the result is the colour of the item's
// bar.
juce::Colour corner(const juce::Image& image)
{
    return image.getPixelAt(2, 2);
}
} // namespace

TEST(ComboBoxLook, FontsAreOswaldLightAtFixedSizes)
{
    ComboBoxLookAndFeel look;
    juce::ComboBox box;
    EXPECT_EQ(look.getComboBoxFont(box).getHeight(), 20.0f);
    EXPECT_EQ(look.getPopupMenuFont().getHeight(), 22.0f);
    EXPECT_EQ(look.getPopupMenuFont().getTypefaceName(), "Oswald");
    // The flag is read when the font is asked for, so the next call already returns the larger
    // size.
    look.largePopupFont = true;
    EXPECT_EQ(look.getPopupMenuFont().getHeight(), 46.0f);
    EXPECT_EQ(look.popupColour, Varnik::blue);
}

TEST(ComboBoxLook, PopupSpreadsIntoColumnsOfTwenty)
{
    struct Case
    {
        int items;
        int columns;
    };
    ComboBoxLookAndFeel look;
    // The counts sit on the boundaries: 19 items stay in one column, 20 already make two, and 40
    // make three. That matches items / 20 + 1 in integer division, for example 26 / 20 + 1 = 2.
    for (const auto& c : {Case{1, 1}, Case{19, 1}, Case{20, 2}, Case{26, 2}, Case{40, 3}})
    {
        juce::ComboBox box;
        // Item ids start at 1 because JUCE reserves 0 for no selection.
        for (int i = 0; i < c.items; ++i)
            box.addItem("item " + juce::String(i), i + 1);
        juce::Label label;
        EXPECT_EQ(look.getOptionsForComboBoxPopupMenu(box, label).getMinimumNumColumns(), c.columns) << c.items;
    }
}

// Ticked items show the base colour itself, highlighted ones a brighter bar, the rest a darker
// one; all at opacity 0.7.
TEST(ComboBoxLook, ItemBarsFollowTheirState)
{
    ComboBoxLookAndFeel look;
    look.popupColour = Varnik::orange;
    // An item's own colour replaces popupColour. It differs from the orange set above, so an
    // ignored own colour would show up as orange.
    const juce::Colour own = Varnik::green;
    struct Case
    {
        bool highlighted, ticked;
        const juce::Colour* colour;
        juce::Colour bar;
    };
    // The fourth case is both highlighted and ticked and expects its colour unchanged, so ticked
    // takes precedence over highlighted.
    const Case cases[] = {
        {false, true, nullptr, Varnik::orange},
        {true, false, nullptr, Varnik::orange.brighter(0.2f)},
        {false, false, nullptr, Varnik::orange.darker(1.0f)},
        {true, true, &own, own},
        {false, false, &own, own.darker(1.0f)},
    };
    for (const auto& c : cases)
    {
        const auto image = popupItem(look, c.highlighted, c.ticked, c.colour);
        // The image started out transparent, so the bar's opacity can be read back as the pixel's
        // alpha. The tolerance of 2 absorbs 8-bit rounding.
        EXPECT_TRUE(near(corner(image), c.bar.withAlpha(0.7f), 2))
            << corner(image).toDisplayString(true) << " vs " << c.bar.withAlpha(0.7f).toDisplayString(true);
        // White text in the middle.
        EXPECT_GT(shareOf(image, {40, 5, 40, 20}, juce::Colours::white, 40), 0.03f);
    }
}

TEST(ComboBoxLook, ItemWithAnIconShowsOnlyTheIcon)
{
    ComboBoxLookAndFeel look;
    juce::DrawablePath icon;
    juce::Path square;
    square.addRectangle(0, 0, 10, 10);
    icon.setPath(square);
    icon.setFill(juce::Colours::red);
    // The item still receives the text "ITEM" along with the icon, so the missing white below
    // shows that the icon replaces the text.
    const auto image = popupItem(look, false, true, nullptr, &icon);
    // Centred, scaled to the item's height: red from x 45 to 75.
    EXPECT_TRUE(near(image.getPixelAt(60, 15), juce::Colours::red));
    EXPECT_EQ(shareOf(image, {10, 5, 25, 20}, juce::Colours::white, 60), 0.0f);
}

TEST(ComboBoxLook, BackgroundIsTintedFromTopToBottom)
{
    ComboBoxLookAndFeel look;
    look.popupColour = Varnik::yellow;
    juce::Image image(juce::Image::ARGB, 50, 200, true);
    {
        // The context lives only in this block, so drawing has ended before the pixels are read.
        juce::Graphics g(image);
        look.drawPopupMenuBackground(g, 50, 200);
    }
    // The popup's tint weakens from 0.25 at the top to 0.05 at the bottom. Over 200 rows it
    // changes by about 0.001 per row, so the first and last rows are close enough to the
    // gradient's ends.
    EXPECT_TRUE(near(image.getPixelAt(25, 0), over(Varnik::background, Varnik::yellow, 0.25f), 3));
    EXPECT_TRUE(near(image.getPixelAt(25, 199), over(Varnik::background, Varnik::yellow, 0.05f), 3));
}

namespace
{
// Holds a button together with the look that draws it. The look is declared before the button and
// therefore destroyed after it.
template <typename ButtonType, typename Look = PresetButtonLookAndFeel>
struct PresetButton : juce::Component
{
    explicit PresetButton(const juce::String& text)
    {
        button.setButtonText(text);
        // The off and on colours differ, so a test can tell the toggle state from the fill alone.
        button.setColour(juce::TextButton::buttonColourId, Varnik::background.brighter(0.3f));
        button.setColour(juce::TextButton::buttonOnColourId, Varnik::blue);
        button.setColour(juce::TextButton::textColourOnId, Varnik::white);
        button.setColour(juce::TextButton::textColourOffId, Varnik::white);
        button.setLookAndFeel(&look);
        addAndMakeVisible(button);
    }
    // JUCE expects a look to be detached from its components before it is destroyed.
    ~PresetButton() override { button.setLookAndFeel(nullptr); }
    void resized() override { button.setBounds(getLocalBounds()); }
    Look look;
    ButtonType button;
};

// Puts the component in a temporary frame, paints it and takes it out again. The caller keeps
// ownership and can change the component and draw it again, as the disabled button and the toggle
// tests do.
juce::Image drawComboBox(juce::Component& c, int w, int h)
{
    TestFrame frame;
    frame.hold(c, {0, 0, w, h});
    auto image = paint(c);
    frame.removeChildComponent(&c);
    return image;
}
} // namespace

TEST(PresetButtonLook, TextButtonCornersAreAQuarterOfTheHeight)
{
    PresetButton<juce::TextButton> button("SAVE");
    const auto image = drawComboBox(button, 120, 40);
    const auto fill = Varnik::background.brighter(0.3f);
    // Corner radius 10: (3, 3) lies outside the rounded corner, (12, 12) inside the fill.
    EXPECT_EQ(image.getPixelAt(1, 1).getAlpha(), 0);
    EXPECT_TRUE(near(image.getPixelAt(12, 20), fill, 3));
    // The outline, 2 wide, in textColourOnId.
    EXPECT_TRUE(near(image.getPixelAt(60, 0), Varnik::white, 60)) << image.getPixelAt(60, 0).toDisplayString(true);
    // The font follows the height passed in: 28 is 0.7 of 40.
    EXPECT_EQ(button.look.getTextButtonFont(button.button, 40).getHeight(), 28.0f);

    // A disabled button's outline is darker, its fill unchanged.
    button.button.setEnabled(false);
    const auto disabled = drawComboBox(button, 120, 40);
    EXPECT_LT(disabled.getPixelAt(60, 0).getRed(), image.getPixelAt(60, 0).getRed());
    EXPECT_TRUE(near(disabled.getPixelAt(12, 20), fill, 3));
}

TEST(PresetButtonLook, ToggleIsAPillWithWhiteText)
{
    PresetButton<juce::ToggleButton> toggle("FAVOURITES");
    toggle.button.setToggleState(true, juce::dontSendNotification);
    const auto image = drawComboBox(toggle, 140, 30);
    // Pill (2, 1, 136, 28) with corners of 14.
    EXPECT_EQ(image.getPixelAt(0, 15).getAlpha(), 0);
    // The left end of the pill is a circle of radius 14 around (16, 15). The point (4, 3) is 12
    // away in both directions, about 17 in all, so it lies outside the curve.
    EXPECT_EQ(image.getPixelAt(4, 3).getAlpha(), 0);
    EXPECT_TRUE(near(image.getPixelAt(16, 15), Varnik::blue, 3));
    EXPECT_GT(shareOf(image, {30, 5, 80, 20}, juce::Colours::white, 40), 0.03f);
    toggle.button.setToggleState(false, juce::dontSendNotification);
    EXPECT_TRUE(near(drawComboBox(toggle, 140, 30).getPixelAt(16, 15), Varnik::background.brighter(0.3f), 3));
    juce::Label label;
    label.setSize(100, 25);
    // The label's font follows its height: 20 is 0.8 of 25.
    EXPECT_EQ(toggle.look.getLabelFont(label).getHeight(), 20.0f);
}

TEST(PresetButtonLook, NameButtonShowsProductAndVersion)
{
    PresetButton<juce::TextButton, AppNameButtonLookAndFeel> name("ignored");
    // Fill and outline are made transparent so that the white and blue counted below come from the
    // text.
    name.button.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    name.button.setColour(juce::TextButton::textColourOnId, juce::Colours::transparentBlack);
    const auto image = drawComboBox(name, 200, 60);
    // c = 56: the name 40.3 high from the top, the version 23.5 high at the bottom in blue.
    EXPECT_GT(shareOf(image, {2, 2, 196, 36}, juce::Colours::white, 60), 0.03f);
    EXPECT_GT(shareOf(image, {2, 40, 60, 18}, Varnik::blue, 60), 0.03f);
    // Blue must be absent from the upper rows, which shows that the version stays below the name.
    EXPECT_EQ(shareOf(image, {2, 2, 196, 30}, Varnik::blue, 60), 0.0f);
}

namespace
{
// The popup's look in a strip: background and four items as the dropdown shows them.
struct PopupStrip : juce::Component
{
    // Splits the height into five equal rows, the header first and the items below. At a height of
    // 80 each row is 16 high and the items start at 16, 32, 48 and 64.
    void paint(juce::Graphics& g) override
    {
        look.popupColour = Varnik::mauve;
        look.drawPopupMenuBackground(g, getWidth(), getHeight());
        const int h = getHeight() / 5;
        look.drawPopupMenuSectionHeader(g, {4, 0, getWidth(), h}, "SECTION");
        const char* texts[] = {"TICKED", "HIGHLIGHTED", "PLAIN", "OWN COLOUR"};
        const juce::Colour own = Varnik::green;
        for (int i = 0; i < 4; ++i)
        {
            // setOrigin is relative to the current origin, so the state must be restored after
            // each item. Otherwise the second item would land at 3h instead of 2h.
            juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(0, h * (i + 1));
            // The height h - 1 leaves one row of background between items. The index picks the
            // state: 0 is ticked, 1 highlighted, 2 plain, and 3 has its own colour.
            look.drawPopupMenuItem(g, {0, 0, getWidth(), h - 1}, false, true, i == 1, i == 0, false, texts[i], {},
                                   nullptr, i == 3 ? &own : nullptr);
        }
    }
    ComboBoxLookAndFeel look;
};

// Shows the three button looks side by side, with the toggle switched on so that its on colour is
// visible. At a width of 180 each column is 60 wide, with the last 4 left as a gap.
struct PresetButtons : juce::Component
{
    PresetButtons()
    {
        toggle.button.setToggleState(true, juce::dontSendNotification);
        // The three members have different types, so the casts give the list the single element
        // type it needs.
        for (juce::Component* c : {static_cast<juce::Component*>(&text), static_cast<juce::Component*>(&toggle),
                                   static_cast<juce::Component*>(&name)})
            addAndMakeVisible(c);
    }
    void resized() override
    {
        const int w = getWidth() / 3;
        text.setBounds(0, 0, w - 4, getHeight());
        toggle.setBounds(w, 0, w - 4, getHeight());
        name.setBounds(2 * w, 0, w - 4, getHeight());
    }
    PresetButton<juce::TextButton> text{"SAVE"};
    PresetButton<juce::ToggleButton> toggle{"FAVOURITES"};
    PresetButton<juce::TextButton, AppNameButtonLookAndFeel> name{""};
};

// The array exists so that its initialisers call add before main runs. Each lambda builds a new
// component when called and ignores the fixture.
[[maybe_unused]] const bool comboBoxEntries[] = {
    ControlsSheet::add({"Combo box popup look", 80, 80, [](ProductFixture&) { return std::make_unique<PopupStrip>(); }}),
    ControlsSheet::add({"Preset button looks", 180, 22, [](ProductFixture&) { return std::make_unique<PresetButtons>(); }}),
};
} // namespace
