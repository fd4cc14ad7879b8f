/*
 * Lays out and wires a table display: a window supplied by the derived control, two sliders and a
 * 2D/3D toggle. The derived constructor calls addChildren once its window exists; attach then
 * connects the sliders and the window to the host state, and update passes each tick on to them. A
 * toggle click runs through updateVisualisationMode to the owner's flag and on to setWindowMode.
 */
#include "UI/Controls/Wavetable/TableDisplayContainer.h"

#include "Parameters/Parameter.h"
#include "UI/Controls/ParameterBinding.h"

TableDisplayContainer::TableDisplayContainer(Parameter* first, Parameter* second, std::string title,
                                             float columnShareOfWidth, float rowShareOfWidth, bool stacked)
    : UIContainer(first, title), toggle(std::make_unique<Toggle>()),
      verticalSlider(std::make_unique<SliderContainer>(first, title, false, std::vector<std::string>{})),
      horizontalSlider(std::make_unique<SliderContainer>(second, title, false, std::vector<std::string>{})),
      firstParameter(first), secondParameter(second), columnShare(columnShareOfWidth), rowShare(rowShareOfWidth)
{
    alwaysUpdate = true;
    setDisplayTitle(false);
    verticalSlider->setDisplayTitle(false);
    horizontalSlider->setDisplayTitle(false);
    look.onText = "3D";
    look.offText = "2D";
    look.mainColor = mainColor;
    look.isGrey = isGrey;
    // Set silently and before onClick is assigned: the callback ends in setWindowMode, which is
    // still pure virtual while this constructor runs.
    toggle->setToggleState(stacked, juce::dontSendNotification);
    toggle->onClick = [this] { updateVisualisationMode(); };
    toggle->setLookAndFeel(&look);
}

TableDisplayContainer::~TableDisplayContainer()
{
    // look is declared after toggle and so is destroyed before it; the toggle has to let go of it
    // first.
    toggle->setLookAndFeel(nullptr);
}

void TableDisplayContainer::addChildren(juce::Component& window)
{
    windowComponent = &window;
    addAndMakeVisible(window);
    addAndMakeVisible(*verticalSlider);
    addAndMakeVisible(*horizontalSlider);
    addAndMakeVisible(*toggle);
    verticalSlider->setUseMargins(true, false, false, false);
    horizontalSlider->setUseMargins(false, false);
    horizontalSlider->setIsHorizontal(true, false);
}

void TableDisplayContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    verticalSlider->attach(state);
    horizontalSlider->attach(state);
    const std::atomic<float>* position = nullptr;
    const std::atomic<float>* second = nullptr;
    // The window reads live values through these pointers and edits through the host ids passed
    // below. A null parameter leaves a null pointer and an empty id, which binds nothing.
    if (firstParameter != nullptr)
        position = FeedbackCells::find(state, *firstParameter).valuePointer();
    if (secondParameter != nullptr)
        second = FeedbackCells::find(state, *secondParameter).valuePointer();
    bindWindow(state, firstParameter != nullptr ? juce::String(firstParameter->name) : juce::String(),
               secondParameter != nullptr ? juce::String(secondParameter->name) : juce::String(), position, second);
}

void TableDisplayContainer::takeModeFlag(bool* flag)
{
    modeFlag = flag;
    // The synchronous notification fires onClick when the flag differs from the toggle, which
    // carries the choice to the window. An equal state sends nothing.
    if (modeFlag != nullptr)
        toggle->setToggleState(*modeFlag, juce::sendNotificationSync);
}

void TableDisplayContainer::updateVisualisationMode()
{
    const bool stacked = toggle->getToggleState();
    if (modeFlag != nullptr)
        *modeFlag = stacked;
    setWindowMode(stacked);
}

void TableDisplayContainer::update()
{
    updateWindow();
    verticalSlider->update();
    horizontalSlider->update();
}

std::vector<ControlParameter> TableDisplayContainer::getRightClickParameters(const juce::MouseEvent& event)
{
    if (event.originalComponent != this)
        return {};
    std::vector<ControlParameter> result;
    for (auto* p : {firstParameter, secondParameter})
        if (p != nullptr)
            result.emplace_back(juce::String(convertStringForDisplay(p->name)), p);
    return result;
}

void TableDisplayContainer::resized()
{
    UIContainer::resized();
    // A resize may come before addChildren has supplied the window.
    if (windowComponent == nullptr)
        return;
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    const float iw = static_cast<float>(getWidth()) - (l + r);
    const float ih = static_cast<float>(getHeight()) - (t + b);
    const float cw = columnShare * iw;
    // The row's height is a share of the width, not of the height: with iw 200 and shares 0.11 and
    // 0.09, the column is 22 wide, the row 18 high and the window 178 wide.
    const float rh = rowShare * iw;
    const auto box = [](float x, float y, float w, float h) {
        return juce::Rectangle<int>(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                                    static_cast<int>(h));
    };
    windowComponent->setBounds(box(l, t, iw - cw, ih - rh));
    verticalSlider->setBounds(box(l + iw - cw, t, cw, ih - rh));
    horizontalSlider->setBounds(box(l, t + ih - rh + l, iw - cw, rh));
    // Half a left margin is kept free on either side, which centres the toggle in the slider
    // column.
    toggle->setBounds(box(l + iw - cw + 0.5f * l, t + ih - rh + l, cw - l, rh));
}
