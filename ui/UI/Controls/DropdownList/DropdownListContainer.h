#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LookAndFeel/ComboBoxLookAndFeel.h"
#include "UI/Controls/DropdownList/CustomArrowButton.h"
#include "UI/Controls/DropdownList/DropdownListContainerDelegate.h"
#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// A choice parameter shown as the text of its current choice between two arrows that step
// through the choices; a click on the text opens a popup list of every choice, each in its own
// colour when the items carry colours. The parameter's listener stores the chosen index, the
// editor's tick shows it; choosing writes it as one undo step.
class DropdownListContainer : public UIContainer, private juce::AudioProcessorValueTreeState::Listener
{
public:
    struct DropdownItem
    {
        std::string title;
        bool isHeader = false;
    };

    // Items from the parameter's text function over its whole numbers, else from `names` with a
    // space before every inner capital; item i in colours[i] when colours are given.
    DropdownListContainer(ParameterBase* parameter, std::string title, std::vector<std::string> names,
                          std::vector<juce::Colour> colors);
    ~DropdownListContainer() override;

    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void setIsGrey(bool grey) override;
    // Shows the index stored last.
    void update() override;

    void forceUseMainColor();
    // One colour per item, in item order; ignored after forceUseMainColor.
    void setColors(std::vector<juce::Colour> colours);
    void useArrows(bool use);
    void initWithImages(std::vector<juce::Image> newImages);
    void setTitles(std::vector<std::string> titles);
    void setTitles(std::map<std::string, std::vector<std::string>> sections);
    void setTitles(std::vector<DropdownItem> entries);
    void setIndex(int newIndex);

    void onPreviousClick();
    void onNextClick();
    // The combo box's change callback.
    void onDropdownItemSelected();
    // What the popup list reports when it closes: the chosen item's id, 0 when dismissed.
    std::function<void(int)> makePopupCallback();

    void resized() override;

    // "FmDestination" -> "Fm Destination"; case is kept.
    static std::string spacedName(const std::string& name);

    juce::RangedAudioParameter* getHostParameter() const { return edit.getHostParameter(); }
    int getIndex() const { return index.load(); }
    bool isPending() const { return pending.load(); }

    // Not the right-click delegate of the base.
    DropdownListContainerDelegate* dropdownDelegate = nullptr;
    Parameter* choiceParameter = nullptr;
    bool showsArrows = true;
    bool hasColors = false;
    bool forceMainColor = false;
    ComboBoxLookAndFeel comboLook;
    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::StringArray items;
    std::vector<juce::Image> images;

    // The combo box is an invisible click area; it opens the popup with a callback of this
    // control, so a choice lands here at once.
    class ComboBox : public juce::ComboBox
    {
    public:
        explicit ComboBox(DropdownListContainer& owner) : owner(owner) {}
        void showPopup() override;

    private:
        DropdownListContainer& owner;
    };

    std::unique_ptr<juce::Label> label;
    std::unique_ptr<juce::ImageComponent> imageView;
    std::unique_ptr<ComboBox> comboBox;
    std::unique_ptr<CustomArrowButton> previousButton;
    std::unique_ptr<CustomArrowButton> nextButton;

private:
    void parameterChanged(const juce::String& id, float value) override;
    // Empties the popup without a change notification: a cleared list selects nothing and
    // writes nothing.
    void clearPopup();
    // Every item again, in its colour, with the shown index selected.
    void rebuildPopup();
    void addItem(int i);
    // Writes `newIndex` as one undo step, or reports it to the delegate.
    void choose(int newIndex);
    void selectShownIndex();

    std::vector<juce::Colour> itemColours;
    // Section headings of the popup, each before the item of its position.
    std::vector<std::pair<int, std::string>> headers;
    std::atomic<int> index{0};
    std::atomic<bool> pending{false};
    ParameterEdit edit;
    juce::String parameterId;
};
