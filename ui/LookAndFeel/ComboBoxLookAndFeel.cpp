/*
 * Sets the fonts, colours and column count of a dropdown's popup. Entries and section headers take
 * their font from getPopupMenuFont, so largePopupFont affects both, and popupColour tints the
 * background as well as entries that bring no colour.
 */
#include "LookAndFeel/ComboBoxLookAndFeel.h"

ComboBoxLookAndFeel::ComboBoxLookAndFeel()
{
    mainColor = Varnik::blue;
    parameter = nullptr;
    isGrey = false;
}

juce::Font ComboBoxLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return Varnik::getFontLight().withHeight(20.0f);
}

juce::Font ComboBoxLookAndFeel::getPopupMenuFont()
{
    return Varnik::getFontLight().withHeight(largePopupFont ? 46.0f : 22.0f);
}

void ComboBoxLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int, int height)
{
    g.fillAll(Varnik::background);
    // The tint fades from 25 to 5 percent opacity, so the fill above has to be there first to show
    // through it.
    g.setGradientFill(juce::ColourGradient(popupColour.withAlpha(0.25f), 0.0f, 0.0f, popupColour.withAlpha(0.05f),
                                           0.0f, static_cast<float>(height), false));
    g.fillAll();
}

void ComboBoxLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool,
                                            bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                            const juce::String&, const juce::Drawable* icon,
                                            const juce::Colour* textColour)
{
    const auto base = textColour != nullptr ? *textColour : popupColour;
    // Ticked is tested before highlighted, so the ticked entry looks the same whether or not the
    // mouse is over it.
    const auto bar = isTicked ? base : (isHighlighted ? base.brighter(0.2f) : base.darker(1.0f));
    g.setColour(bar.withAlpha(0.7f));
    g.fillRect(area);
    // An icon replaces the text: the entry's name is not drawn then.
    if (icon != nullptr)
    {
        icon->drawWithin(g, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(area.getWidth()),
                                                   static_cast<float>(area.getHeight())),
                         juce::RectanglePlacement::centred, 1.0f);
        return;
    }
    g.setFont(getPopupMenuFont());
    g.setColour(juce::Colours::white);
    g.drawText(text, area, juce::Justification::centred, true);
}

void ComboBoxLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     const juce::String& sectionName)
{
    g.setFont(getPopupMenuFont());
    g.setColour(juce::Colours::white);
    g.drawText(sectionName, area, juce::Justification::centredLeft, true);
}

juce::PopupMenu::Options ComboBoxLookAndFeel::getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label)
{
    // Integer division adds a column per 20 entries: 19 give 1, 20 give 2 and 45 give 3. This is a
    // minimum, so the menu may still use more.
    return juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu(box, label)
        .withMinimumNumColumns(box.getNumItems() / 20 + 1);
}
