#pragma once

#include "LookAndFeel/CommonLookAndFeel.h"

// The dropdown's combo box (an invisible click area: the control draws its own face) and its
// popup: a tinted translucent background, items as colour bars with white centred text, and
// more columns as the list grows.
class ComboBoxLookAndFeel : public CommonLookAndFeel
{
public:
    ComboBoxLookAndFeel();

    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void drawComboBox(juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) override {}
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override {}
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label) override;

    // Tint of the popup and of items without a colour of their own.
    juce::Colour popupColour = Varnik::blue;
    bool largePopupFont = false;
};
