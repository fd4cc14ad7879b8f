/*
 * Keeps one chosen index in step between a host parameter, a popup list and a text or image face.
 * Changes from outside arrive in parameterChanged or setIndex, which store the index and raise the
 * pending flag; update, on the tick, takes the flag and refreshes the face and the popup's
 * selection. Choices by the user, from the arrows or the popup, end in choose, which writes the
 * parameter when one is bound and otherwise tells the delegate. Popup ids are the index plus one,
 * because id 0 means that nothing is selected.
 */
#include "UI/Controls/DropdownList/DropdownListContainer.h"

#include <cmath>

#include "Parameters/Parameter.h"

std::string DropdownListContainer::spacedName(const std::string& name)
{
    std::string spaced;
    // Twice the length covers the worst case of a space before nearly every letter: "LFO" becomes
    // "L F O".
    spaced.reserve(2 * name.size());
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        if (i > 0 && name[i] >= 'A' && name[i] <= 'Z')
            spaced.push_back(' ');
        spaced.push_back(name[i]);
    }
    return spaced;
}

DropdownListContainer::DropdownListContainer(ParameterBase* parameterToEdit, std::string text,
                                             std::vector<std::string> names, std::vector<juce::Colour> colors)
    : UIContainer(parameterToEdit, std::move(text)), choiceParameter(dynamic_cast<Parameter*>(parameterToEdit)),
      label(std::make_unique<juce::Label>()), imageView(std::make_unique<juce::ImageComponent>()),
      comboBox(std::make_unique<ComboBox>(*this)),
      previousButton(std::make_unique<CustomArrowButton>("previous", 0.5f, mainColor)),
      nextButton(std::make_unique<CustomArrowButton>("next", 0.0f, mainColor))
{
    alwaysUpdate = true;
    if (choiceParameter != nullptr && choiceParameter->textFunction != nullptr)
    {
        // Both ends are included: a minimum of 0 and a maximum of 3 give four items, whose
        // positions equal the parameter values.
        for (int v = static_cast<int>(choiceParameter->minimum); static_cast<float>(v) <= choiceParameter->maximum; ++v)
            items.add(juce::String(choiceParameter->textFunction(v)));
    }
    else
    {
        for (const auto& name : names)
            items.add(juce::String(spacedName(name)));
    }
    // Has to be read before the next line moves the colours away.
    hasColors = !forceMainColor && !colors.empty();
    itemColours = std::move(colors);
    for (int i = 0; i < items.size(); ++i)
        addItem(i);

    label->setJustificationType(juce::Justification::centred);
    label->setColour(juce::Label::textColourId, mainColor);
    // Text and image let clicks through to the combo box. The arrows are added after the combo box
    // and so lie above it, which lets them take their own clicks although it spans the full width.
    label->setInterceptsMouseClicks(false, false);
    imageView->setInterceptsMouseClicks(false, false);
    comboLook.popupColour = mainColor;
    comboBox->setLookAndFeel(&comboLook);
    addAndMakeVisible(*label);
    addAndMakeVisible(*comboBox);
    addAndMakeVisible(*previousButton);
    addAndMakeVisible(*nextButton);

    previousButton->onClick = [this] { onPreviousClick(); };
    nextButton->onClick = [this] { onNextClick(); };
    comboBox->onChange = [this] { onDropdownItemSelected(); };
}

DropdownListContainer::~DropdownListContainer()
{
    // Listening stops first, so that no parameter change reaches a control that is being taken
    // apart. The change callback goes before the list is emptied, and the look is detached while
    // both it and the combo box still exist.
    edit.stopListening(*this);
    comboBox->hidePopup();
    comboBox->onChange = nullptr;
    clearPopup();
    comboBox->setLookAndFeel(nullptr);
    nextButton.reset();
    previousButton.reset();
    comboBox.reset();
    imageView.reset();
    label.reset();
}

void DropdownListContainer::addItem(int i)
{
    const auto position = static_cast<std::size_t>(i);
    if (!images.empty())
    {
        // Image entries carry their number as text and the picture as icon.
        if (position < images.size())
            comboBox->getRootMenu()->addItem(i + 1, juce::String(i), true, false, images[position]);
        return;
    }
    auto colour = mainColor;
    // Items beyond the end of the colour list fall back to the main colour.
    if (hasColors && position < itemColours.size())
        colour = itemColours[position];
    comboBox->getRootMenu()->addColouredItem(i + 1, items[i], colour, true, false);
}

void DropdownListContainer::clearPopup()
{
    comboBox->clear(juce::dontSendNotification);
}

void DropdownListContainer::rebuildPopup()
{
    clearPopup();
    const int count = images.empty() ? items.size() : static_cast<int>(images.size());
    std::size_t header = 0;
    for (int i = 0; i < count; ++i)
    {
        // A heading's position is the number of items before it, and headings take no index.
        // Entries A (heading), x, y, B (heading), z give headings at 0 and 2 and the items x = 0,
        // y = 1, z = 2. The loop lets several headings share one position.
        for (; header < headers.size() && headers[header].first <= i; ++header)
            comboBox->addSectionHeading(juce::String(headers[header].second));
        addItem(i);
    }
    // Headings that follow the last item have no item to precede and are added here.
    for (; header < headers.size(); ++header)
        comboBox->addSectionHeading(juce::String(headers[header].second));
    // Clearing the list also dropped its selection, so it is set again from the index.
    selectShownIndex();
}

void DropdownListContainer::selectShownIndex()
{
    const int shown = index.load();
    const int count = images.empty() ? items.size() : static_cast<int>(images.size());
    // An index outside the list, such as -1, selects id 0 and so shows no choice.
    comboBox->setSelectedId(shown >= 0 && shown < count ? shown + 1 : 0, juce::dontSendNotification);
}

void DropdownListContainer::setMainColor(juce::Colour colour)
{
    // Decided before the base call, while mainColor still holds the old colour to compare with. A
    // rebuild is needed only when the items are drawn in the main colour, and it must follow the
    // base call because addItem reads mainColor.
    const bool recolour = !hasColors && images.empty() && colour != mainColor;
    UIContainer::setMainColor(colour);
    if (recolour)
        rebuildPopup();
    const auto shown = isGrey ? mainColor.withAlpha(0.4f) : mainColor;
    comboLook.popupColour = shown;
    label->setColour(juce::Label::textColourId, shown);
    previousButton->setColor(shown);
    nextButton->setColor(shown);
}

void DropdownListContainer::forceUseMainColor()
{
    hasColors = false;
    forceMainColor = true;
    rebuildPopup();
}

void DropdownListContainer::setColors(std::vector<juce::Colour> colours)
{
    if (forceMainColor)
        return;
    hasColors = true;
    itemColours = std::move(colours);
    rebuildPopup();
}

void DropdownListContainer::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    isGrey = grey;
    // Passing the same colour again derives the faded or full tints anew without rebuilding the
    // popup.
    setMainColor(mainColor);
}

void DropdownListContainer::useArrows(bool use)
{
    showsArrows = use;
    if (use)
        return;
    previousButton->setVisible(false);
    nextButton->setVisible(false);
    // The layout runs again so that the face takes over the width of the hidden arrows.
    resized();
}

void DropdownListContainer::initWithImages(std::vector<juce::Image> newImages)
{
    images = std::move(newImages);
    addAndMakeVisible(*imageView);
    // The combo box must stay above the image to receive the clicks. From here on the number of
    // choices comes from the images, not from the titles.
    imageView->toBehind(comboBox.get());
    comboLook.largePopupFont = true;
    rebuildPopup();
}

void DropdownListContainer::setTitles(std::vector<std::string> titles)
{
    std::vector<DropdownItem> entries;
    for (auto& t : titles)
        entries.push_back({std::move(t), false});
    setTitles(std::move(entries));
}

void DropdownListContainer::setTitles(std::map<std::string, std::vector<std::string>> sections)
{
    std::vector<DropdownItem> entries;
    // The map yields its headings in sorted order, and the item indices follow that order, not the
    // order in which the sections were inserted.
    for (auto& [heading, titles] : sections)
    {
        entries.push_back({heading, true});
        for (auto& t : titles)
            entries.push_back({std::move(t), false});
    }
    setTitles(std::move(entries));
}

void DropdownListContainer::setTitles(std::vector<DropdownItem> entries)
{
    items.clear();
    headers.clear();
    for (auto& entry : entries)
    {
        if (entry.isHeader)
            headers.emplace_back(items.size(), std::move(entry.title));
        else
            items.add(juce::String(entry.title));
    }
    // Titles given here carry no colours of their own.
    const bool hadColors = hasColors;
    hasColors = false;
    rebuildPopup();
    hasColors = hadColors;
}

void DropdownListContainer::setIndex(int newIndex)
{
    // Changes the display only: no parameter is written and no delegate called. The index is
    // stored before the flag, so a tick that sees the flag also sees the new index.
    index.store(newIndex);
    pending.store(true);
}

void DropdownListContainer::attach(juce::AudioProcessorValueTreeState& newState)
{
    if (choiceParameter == nullptr)
    {
        // Without a choice parameter there is nothing to bind; the flag makes the next tick show
        // the stored index, and choices go to the delegate.
        pending.store(true);
        return;
    }
    // A control that is already bound ignores further calls. After a failed bind, state stays null
    // and a later call may try again.
    if (state != nullptr)
        return;
    parameterId = juce::String(choiceParameter->name);
    if (!edit.bindAndListen(newState, parameterId, *this))
    {
        pending.store(true);
        return;
    }
    state = &newState;
}

void DropdownListContainer::parameterChanged(const juce::String&, float value)
{
    // The nearest whole number, halves away from zero; a value no index can hold shows nothing.
    const double rounded = std::round(static_cast<double>(value));
    // The limits keep the cast inside the range of int; casting NaN or a larger value would be
    // undefined. Only the two atomics are touched here, because a parameter can change on a thread
    // other than the one that draws.
    const bool representable = std::isfinite(rounded) && rounded >= -1.0e9 && rounded <= 1.0e9;
    index.store(representable ? static_cast<int>(rounded) : -1);
    pending.store(true);
}

void DropdownListContainer::update()
{
    // The flag is taken before the index is read, so a change that lands in between raises it
    // again and is shown on the next tick.
    if (!pending.exchange(false))
        return;
    const int shown = index.load();
    if (images.empty())
        label->setText(shown >= 0 && shown < items.size() ? items[shown] : juce::String(), juce::dontSendNotification);
    else
        imageView->setImage(shown >= 0 && static_cast<std::size_t>(shown) < images.size()
                                ? images[static_cast<std::size_t>(shown)]
                                : juce::Image());
    selectShownIndex();
}

void DropdownListContainer::choose(int newIndex)
{
    // Stored first, so that a delegate asking getIndex() already gets the new choice. In the bound
    // case the face is refreshed through parameterChanged, which raises the flag.
    index.store(newIndex);
    if (edit.isBound())
    {
        edit.setPlainValue(static_cast<float>(newIndex));
        return;
    }
    if (dropdownDelegate != nullptr)
        dropdownDelegate->onDropdownItemSelected(this, newIndex, newIndex < items.size() ? items[newIndex].toStdString() : "");
    pending.store(true);
}

void DropdownListContainer::onDropdownItemSelected()
{
    const int id = comboBox->getSelectedId();
    // Nothing selected: the list was emptied or rebuilt, which is no choice of the user's.
    if (id <= 0)
        return;
    const int chosen = id - 1;
    // Choosing the value the parameter already has writes nothing and so adds no undo step.
    if (edit.isBound() && edit.getPlainValue() == static_cast<float>(chosen))
    {
        index.store(chosen);
        return;
    }
    choose(chosen);
}

void DropdownListContainer::onPreviousClick()
{
    const int count = images.empty() ? items.size() : static_cast<int>(images.size());
    if (count == 0)
        return;
    const int old = index.load();
    // Steps back and wraps at the start; an index past the end lands on the last choice. With four
    // choices, 2 goes to 1, 0 and -1 go to 3, and 9 goes to 3.
    choose(old < 1 ? count - 1 : std::min(old - 1, count - 1));
}

void DropdownListContainer::onNextClick()
{
    const int count = images.empty() ? items.size() : static_cast<int>(images.size());
    if (count == 0)
        return;
    const int old = index.load();
    // With four choices, 1 goes to 2, while 3, -1 and 9 all go to 0.
    choose(old + 1 >= count || old < 0 ? 0 : old + 1);
}

std::function<void(int)> DropdownListContainer::makePopupCallback()
{
    // The menu closes asynchronously, possibly after this control is gone, so the callback holds a
    // pointer that turns null with it.
    return [safe = juce::Component::SafePointer<DropdownListContainer>(this)](int result) {
        auto* dropdown = safe.getComponent();
        if (dropdown == nullptr)
            return;
        // Comes before the check for a dismissed list, because the combo box has to leave its open
        // state in that case too, or the next click would not open it.
        dropdown->comboBox->hidePopup();
        if (result <= 0)
            return;
        // Set silently and followed by a direct call, so the choice is handled once and
        // immediately.
        dropdown->comboBox->setSelectedId(result, juce::dontSendNotification);
        dropdown->onDropdownItemSelected();
    };
}

void DropdownListContainer::ComboBox::showPopup()
{
    // A copy, so that the ticks and the placeholder below do not end up in the stored list.
    auto menu = *getRootMenu();
    if (menu.getNumItems() > 0)
    {
        const int selected = getSelectedId();
        for (juce::PopupMenu::MenuItemIterator iterator(menu, true); iterator.next();)
            if (auto& item = iterator.getItem(); item.itemID != 0)
                item.isTicked = item.itemID == selected;
    }
    else
    {
        menu.addItem(1, getTextWhenNoChoicesAvailable(), false, false);
    }
    auto& look = getLookAndFeel();
    menu.setLookAndFeel(&look);
    juce::Label* text = nullptr;
    for (auto* child : getChildren())
        if ((text = dynamic_cast<juce::Label*>(child)) != nullptr)
            break;
    const auto options = text != nullptr ? look.getOptionsForComboBoxPopupMenu(*this, *text)
                                         : juce::PopupMenu::Options().withTargetComponent(this);
    menu.showMenuAsync(options, owner.makePopupCallback());
}

void DropdownListContainer::resized()
{
    UIContainer::resized();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float lineWidth = getMetrics().getLineWidth();
    const float t = titleHeight;
    const float lw2 = 2.0f * lineWidth;
    const float hb = h - t;
    // For a 200 x 60 control with a title height of 20 and a line width of 1, hb is 40 and a =
    // min(50, min(18, 32)) = 18. The face then starts at x = 20 and is 160 wide.
    const float a = showsArrows ? std::min(0.25f * w, std::min(18.0f * lineWidth, 0.8f * hb)) : 0.0f;
    const auto trunc = [](float v) { return static_cast<int>(v); };
    previousButton->setBounds(trunc(lw2), trunc(t), trunc(a), trunc(hb));
    nextButton->setBounds(trunc(w - a), trunc(t), trunc(a), trunc(hb));
    const juce::Rectangle<int> face(trunc(lw2 + a), trunc(t), trunc(w - 2.0f * a - 2.0f * lw2), trunc(hb - lw2));
    imageView->setBounds(face);
    label->setBounds(face);
    comboBox->setBounds(0, trunc(t), getWidth(), trunc(hb));
    label->setFont(getMetrics().getValueFont());
}
