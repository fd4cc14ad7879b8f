#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Editors/ParameterGroup.h"
#include "Editors/UISection.h"

class UIContainer;

// A titled block of a page that places its controls in columns by weight. It may carry a state
// switch left of its title and an activity LED right of it, and then owns a grey-out rule that
// follows the state parameter. The controls belong to the editor.
class Section : public juce::Component
{
public:
    Section(std::vector<UIColumn> columns, std::string title, juce::Colour colour, int stateParameter,
            int ledParameter, bool hideTitle, bool drawBackground, bool autoGroup);
    ~Section() override;

    // The editor hands in the control of every index of getParams().
    void addControl(int parameterIndex, UIContainer* control);
    // State parameter (without a slot of its own), LED parameter, then every slot followed by
    // its alternates, column by column.
    std::vector<int> getParams() const;
    bool containsParam(int index) const;
    // Once every control is in: the section colour everywhere, alternates hidden.
    void initControls();
    // Recolours everything but the slots whose parameter is listed.
    void setColor(juce::Colour newColour, std::vector<int> keep);
    int getColumnCount() const { return static_cast<int>(columns.size()); }

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Colour colour;
    std::unique_ptr<ParameterGroup> group;
    std::string title;
    std::vector<UIColumn> columns;
    juce::Label titleLabel;
    juce::Rectangle<int> contentArea;
    float titleHeight = 0.0f;
    std::map<int, UIContainer*> controls;
    bool hideTitle = false;
    bool drawBackground = true;
    bool autoGroup = true;
    int stateParameter = -1;
    int ledParameter = -1;
    // The state parameter's switch when no slot holds it, and the LED; not owned.
    UIContainer* stateButton = nullptr;
    bool stateNotInColumns = false;
    UIContainer* ledContainer = nullptr;

private:
    // The section colour on every slot's controls but the listed parameters'.
    void colourControls(const std::vector<int>& keep);
    void displayTitle();
    void displayControls();
    UIContainer* controlFor(int index) const;
};

// True when no slot of any column has `index` as its parameter (alternates are not looked at).
bool checkIfStateParamIsInStack(const std::vector<UIColumn>& columns, int index);
