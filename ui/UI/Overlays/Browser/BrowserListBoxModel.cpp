/*
 * Draws the rows of a browser list and turns clicks in them into delegate calls. The model holds
 * pointers to preset objects it does not own; for each visible row the list asks it for a
 * background and a row component, which it fills with the object at that index. A row component
 * carries an icon button, and a click on a preset's star travels from the button through the row
 * to the model and on to the model's delegate. The library lock is handed down the same path, from
 * model to row to button, and is held only while a favourite flag is read or written.
 */
#include "UI/Overlays/Browser/BrowserListBoxModel.h"

#include "FontData.h"
#include "LookAndFeel/UIMetrics.h"
#include "LookAndFeel/Varnik.h"
#include "Preset/Preset.h"
#include "Preset/PresetDirectory.h"
#include "UI/Controls/Icons/IconPath.h"
#include "UI/Overlays/Browser/OptionalLock.h"

namespace
{
bool isFavorite(Preset* preset, std::recursive_mutex* mutex)
{
    // Held until the flag has been read for the return value; without a mutex the lock is empty
    // and the read goes ahead.
    auto lock = lockIfSet(mutex);
    return preset->isFavorite;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Icon

BrowserItemButton::BrowserItemButton() = default;

void BrowserItemButton::paint(juce::Graphics& g)
{
    if (object == nullptr)
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const juce::PathStrokeType stroke(UIMetrics::of(this).getLineWidth(), juce::PathStrokeType::curved,
                                      juce::PathStrokeType::butt);
    auto colour = juce::Colours::white;

    if (object->isDirectory)
    {
        // isDirectory decides which type the object is cast to, here and below, so it must agree
        // with the real type.
        const auto type = static_cast<PresetDirectory*>(object)->packInfo.directoryType;
        g.setColour(colour);
        if (type == PackInfo::User)
        {
            const auto image = juce::ImageCache::getFromMemory(FontData::USER_png, FontData::USER_pngSize);
            g.drawImage(image, {0.0f, 0.0f, w, h});
        }
        else if (type == PackInfo::Pack)
        {
            g.strokePath(PresetPackPath().path(0.0f, 0.0f, w, h), stroke);
        }
        else if (type == PackInfo::Favorites)
        {
            juce::Path star;
            // Centred in the square at the left of the button: at a height of 40 the centre is
            // (20, 20) and the radii are 6 and 14.
            star.addStar({0.5f * h, 0.5f * h}, 5, 0.15f * h, 0.35f * h, 0.0f);
            g.fillPath(star);
            g.strokePath(star, stroke);
        }
        // Folders must leave here, since the code below casts the object to a preset.
        return;
    }

    if (isMouseOver())
        colour = colour.darker(0.2f);
    g.setColour(colour);
    const auto star = StarPath().path(0.0f, 0.0f, w, h);
    // The star is filled from the preset's own flag, not from the button's toggle state.
    if (isFavorite(static_cast<Preset*>(object), presetsLock))
        g.fillPath(star);
    g.strokePath(star, stroke);
}

// ---------------------------------------------------------------------------------------------
// Row

BrowserListBoxItem::BrowserListBoxItem() : itemButton(std::make_unique<BrowserItemButton>())
{
    addAndMakeVisible(*itemButton);
    setInterceptsMouseClicks(false, true);
}

// Rows are recycled, so each call must reset everything that depends on the object. presetsLock
// has to be set on the row first, because it is copied to the button and used here to read the
// flag.
void BrowserListBoxItem::setObject(PresetObject* newObject)
{
    object = newObject;
    itemButton->object = newObject;
    itemButton->presetsLock = presetsLock;
    if (newObject == nullptr)
    {
        itemButton->onClick = nullptr;
        return;
    }
    if (newObject->isDirectory)
    {
        itemButton->setEnabled(false);
        // A click on a folder's icon falls through to the list and selects the row.
        itemButton->setInterceptsMouseClicks(false, false);
    }
    else
    {
        itemButton->setEnabled(true);
        itemButton->setInterceptsMouseClicks(true, true);
        // Silent, because a notification would run onClick and write the flag back as if the user
        // had clicked.
        itemButton->setToggleState(isFavorite(static_cast<Preset*>(newObject), presetsLock), juce::dontSendNotification);
    }
    // The lambda reads the object member at click time, so it acts on whatever preset the row
    // shows then.
    itemButton->onClick = [this] { updateToggleState(object, itemButton.get()); };
}

// JUCE flips a toggle button before it calls onClick, so the button already holds the new state.
// The lock is released before the delegate is told.
void BrowserListBoxItem::updateToggleState(PresetObject* target, BrowserItemButton* button)
{
    if (target == nullptr || target->isDirectory)
        return;
    auto* preset = static_cast<Preset*>(target);
    {
        auto lock = lockIfSet(presetsLock);
        preset->setIsFavorite(button->getToggleState());
    }
    if (delegate != nullptr)
        delegate->onPresetFav(preset);
}

// The star is placed with the row, so it takes clicks before the row is first drawn.
void BrowserListBoxItem::resized()
{
    const int s = getHeight() - 2;
    itemButton->setBounds(1, 1, s, s);
}

void BrowserListBoxItem::paint(juce::Graphics& g)
{
    if (object == nullptr)
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float s = h - 2.0f;
    g.setColour(juce::Colours::white);
    g.setFont(Varnik::getFontLight().withHeight(0.75f * h));
    // The text starts 6 pixels plus the icon's side from the left: a row 40 high has a 38 pixel
    // icon, so the name begins at x = 44.
    g.drawText(object->name, static_cast<int>(6.0f + s), 1, static_cast<int>(w - 6.0f - s), getHeight() - 2,
               juce::Justification::left, true);
}

// ---------------------------------------------------------------------------------------------
// Model

BrowserListBoxModel::BrowserListBoxModel() = default;

void BrowserListBoxModel::setDelegate(BrowserListBoxModelDelegate* newDelegate)
{
    delegate = newDelegate;
}

// The objects stay owned by the caller and must live until the next call. The list box has to run
// updateContent() afterwards, or its rows keep the old pointers.
void BrowserListBoxModel::setElements(std::vector<PresetObject*> newElements)
{
    elements = std::move(newElements);
}

// Compares pointers, not names, and gives -1 for an object that is not in the list or for null.
int BrowserListBoxModel::getIndexOfElement(PresetObject* object) const
{
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i] == object)
            return static_cast<int>(i);
    return -1;
}

int BrowserListBoxModel::getNumRows()
{
    return static_cast<int>(elements.size());
}

void BrowserListBoxModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (row < 0 || row >= getNumRows())
        return;
    auto colour = Varnik::background.brighter(row % 2 == 0 ? 0.04f : 0.08f);
    if (rowIsSelected)
        colour = Varnik::blue;
    g.setColour(colour);
    g.fillRect(1, 1, width - 2, height - 2);
}

juce::Component* BrowserListBoxModel::refreshComponentForRow(int row, bool, juce::Component* existingComponentToUpdate)
{
    auto* item = dynamic_cast<BrowserListBoxItem*>(existingComponentToUpdate);
    if (item == nullptr)
    {
        // Not one of ours: the list deletes what it is handed back in its place.
        delete existingComponentToUpdate;
        item = new BrowserListBoxItem();
        item->delegate = this;
    }
    // The lock goes in before setObject(), which reads the favourite flag under it.
    item->presetsLock = presetsLock;
    // A row beyond the end gets a null object and so paints nothing.
    item->setObject(row >= 0 && row < getNumRows() ? elements[static_cast<size_t>(row)] : nullptr);
    return item;
}

void BrowserListBoxModel::selectedRowsChanged(int lastRowSelected)
{
    // Clearing the selection arrives here as -1 and is not passed on.
    if (lastRowSelected < 0 || delegate == nullptr || lastRowSelected >= getNumRows())
        return;
    delegate->onItemSelected(this, elements[static_cast<size_t>(lastRowSelected)], lastRowSelected);
}

void BrowserListBoxModel::onPresetFav(Preset* preset)
{
    if (delegate != nullptr)
        delegate->onPresetFav(preset);
}
