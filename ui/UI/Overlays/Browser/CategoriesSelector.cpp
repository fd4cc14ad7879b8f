/*
 * Shows categories as toggle tags, keeps the list of those switched on and reports each user
 * change to a delegate. Layout takes two steps: processButtonPositions() spreads the tags over
 * rows for a given width and returns the row count, from which the owner can choose a height;
 * resized() then turns the stored rows into button bounds. The positions must therefore be worked
 * out before the bounds are set. Tag texts are upper case while the lists are lower case, so texts
 * are lowered before they are compared.
 */
#include "UI/Overlays/Browser/CategoriesSelector.h"

#include <algorithm>

#include "LookAndFeel/Varnik.h"

namespace
{
bool listHas(const std::vector<juce::String>& list, const juce::String& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A tag's share of the width, in characters: its text plus one.
float tagLength(const juce::ToggleButton& tag)
{
    return static_cast<float>(tag.getButtonText().length() + 1);
}

// Lays the row's tags side by side, centred in `width`; `used` is their total width.
void centre(CategoriesSelector::TagButtonRow& row, float used, float width)
{
    const float offset = (width - used) / 2.0f;
    for (auto& tag : row.tagButtons)
        tag.x += offset;
}
} // namespace

CategoriesSelector::CategoriesSelector() = default;

CategoriesSelector::~CategoriesSelector()
{
    // JUCE requires that no component still refers to a LookAndFeel when it is deleted.
    for (auto& tag : toggleButtons)
        tag->setLookAndFeel(nullptr);
}

// Tags are added to those already there; earlier ones are not removed.
void CategoriesSelector::setCategories(std::vector<juce::String> categories)
{
    for (const auto& category : categories)
    {
        auto tag = std::make_unique<juce::ToggleButton>(category.toUpperCase());
        tag->setColour(juce::TextButton::buttonColourId, Varnik::background.brighter(0.04f));
        tag->setColour(juce::TextButton::buttonOnColourId, Varnik::blue);
        // Transparent means no ring; highlightCategories() switches this same colour.
        tag->setColour(juce::TextButton::textColourOffId, juce::Colours::transparentBlack);
        tag->setLookAndFeel(&lookAndFeel);
        auto* button = tag.get();
        // The raw pointer stays valid because the button owns the lambda that captures it.
        tag->onClick = [this, category, button] { updateToggleState(category, button); };
        addAndMakeVisible(*tag);
        toggleButtons.push_back(std::move(tag));
    }
}

void CategoriesSelector::updateToggleState(juce::String category, juce::ToggleButton* button)
{
    const auto lower = category.toLowerCase();
    if (button->getToggleState())
        selectedCategories.push_back(lower);
    else
        selectedCategories.erase(std::remove(selectedCategories.begin(), selectedCategories.end(), lower),
                                 selectedCategories.end());
    if (delegate != nullptr)
        delegate->onSelectedCategoriesChanged(selectedCategories);
}

void CategoriesSelector::selectCategories(std::vector<juce::String> categories)
{
    for (auto& tag : toggleButtons)
        tag->setToggleState(listHas(categories, tag->getButtonText().toLowerCase()), juce::dontSendNotification);
    // Moved only after the loop, which still reads the list. Names without a tag stay in the
    // selection too.
    selectedCategories = std::move(categories);
}

void CategoriesSelector::highlightCategories(std::vector<juce::String> categories)
{
    for (auto& tag : toggleButtons)
    {
        const bool ringed = listHas(categories, tag->getButtonText().toLowerCase());
        tag->setColour(juce::TextButton::textColourOffId, ringed ? juce::Colours::white : juce::Colours::transparentBlack);
    }
}

int CategoriesSelector::processButtonPositions(float width)
{
    if (toggleButtons.empty())
        return 0;

    rows.assign(1, {});
    if (singleRow)
    {
        float total = 0.0f;
        for (auto& tag : toggleButtons)
            total += tagLength(*tag);
        float x = 0.0f;
        for (auto& tag : toggleButtons)
        {
            // Widths share the whole row by text length: PAD and PLUCK count 4 and 6, so in a
            // width of 200 they get 80 and 120.
            const float w = tagLength(*tag) / total * width;
            rows[0].tagButtons.push_back({tag.get(), x, 0.0f, w});
            x += w;
        }
        return 1;
    }

    float x = 0.0f;
    int row = 0;
    for (auto& tag : toggleButtons)
    {
        // A row holds 25.5 length units. At a width of 255 one unit is 10 pixels, so BASS, with 4
        // letters plus one, is 50 wide.
        const float w = tagLength(*tag) / 8.5f * width / 3.0f;
        // A tag too long for any row still gets a row of its own, never an empty one before it.
        if (x + w >= width && !rows.back().tagButtons.empty())
        {
            centre(rows.back(), x, width);
            rows.emplace_back();
            ++row;
            x = 0.0f;
        }
        rows.back().tagButtons.push_back({tag.get(), x, static_cast<float>(row), w});
        x += w;
    }
    // The loop centres a row only when it starts the next, so the last one is done here.
    centre(rows.back(), x, width);
    return static_cast<int>(rows.size());
}

void CategoriesSelector::resized()
{
    bounds = getLocalBounds();
    if (rows.empty())
        return;
    const float n = static_cast<float>(rows.size());
    const float h = static_cast<float>(bounds.getHeight());
    // Rows split the height evenly: with 2 rows in a height of 60, row 1 starts at y = 30 and is
    // 30 high.
    for (const auto& row : rows)
        for (const auto& tag : row.tagButtons)
            tag.button->setBounds(static_cast<int>(static_cast<float>(bounds.getX()) + tag.x),
                                  static_cast<int>(static_cast<float>(bounds.getY()) + tag.row / n * h),
                                  static_cast<int>(tag.width), static_cast<int>(h * (1.0f / n)));
}
