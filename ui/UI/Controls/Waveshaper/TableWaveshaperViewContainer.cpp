/*
 * Joins a table drawing window and a two-position switch to the shared table display. The owner's
 * pointers and the live-value sources are stored in the window, which does the curve drawing. The
 * attach, update and layout calls run the base's part first and then serve the switch.
 */
#include "UI/Controls/Waveshaper/TableWaveshaperViewContainer.h"

TableWaveshaperViewContainer::TableWaveshaperViewContainer(Parameter* first, Parameter* second, Parameter* symmetry,
                                                           std::string title)
    : TableDisplayContainer(first, second, std::move(title), 0.06f, 0.05f, false),
      window(std::make_unique<TableWaveshaperWindow>()),
      symmetrySwitch(std::make_unique<OnOffContainer>(symmetry, "jouj", std::vector<std::string>{"Asym", "Sym"}))
{
    symmetrySwitch->setDisplayTitle(false);
    addChildren(*window);
    addAndMakeVisible(*symmetrySwitch);
    resized();
}

TableWaveshaperViewContainer::~TableWaveshaperViewContainer()
{
    // The destructor body runs before the base is torn down, so the inherited sliders go first,
    // then the switch, then the window.
    verticalSlider.reset();
    horizontalSlider.reset();
    symmetrySwitch.reset();
    window.reset();
}

void TableWaveshaperViewContainer::setTableData(float* tables, int* tableCount, bool* tablesChanged, bool* flag,
                                                bool* redrawRequest)
{
    // Only addresses are stored. The window writes false through tablesChanged and redrawRequest
    // once it has acted, so the owner raises a flag again for each new change.
    window->tables = tables;
    window->tableCountSource = tableCount;
    window->tablesChanged = tablesChanged;
    window->redrawRequest = redrawRequest;
    takeModeFlag(flag);
}

void TableWaveshaperViewContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    TableDisplayContainer::attach(state);
    symmetrySwitch->attach(state);
}

void TableWaveshaperViewContainer::bindWindow(juce::AudioProcessorValueTreeState& state,
                                              const juce::String& verticalId, const juce::String& horizontalId,
                                              const std::atomic<float>* position, const std::atomic<float>* second)
{
    // The ids serve the window's drag edits, while the two atomics are what it reads back on each
    // tick.
    window->bindParameters(state, verticalId, horizontalId);
    window->positionSource = position;
    window->valueSource = second;
}

void TableWaveshaperViewContainer::update()
{
    TableDisplayContainer::update();
    symmetrySwitch->update();
}

void TableWaveshaperViewContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    // The look must hold the new colour before the toggle takes it again below.
    look.mainColor = colour;
    symmetrySwitch->setMainColor(colour);
    window->colour = colour;
    window->repaint();
    verticalSlider->setMainColor(colour);
    horizontalSlider->setMainColor(colour);
    // The toggle takes its look again, so it repaints in the new colour.
    toggle->setLookAndFeel(&look);
    toggle->repaint();
}

void TableWaveshaperViewContainer::resized()
{
    TableDisplayContainer::resized();
    // The switch is null once the destructor has reset it, and a layout arriving then stops here.
    if (symmetrySwitch == nullptr)
        return;
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    const float iw = static_cast<float>(getWidth()) - (l + r);
    const float ih = static_cast<float>(getHeight()) - (t + b);
    // Both offsets scale with the height: iw 300 and ih 200 put the switch at (8, 10), 24 by 24
    // pixels.
    symmetrySwitch->setBounds(static_cast<int>(0.04f * ih), static_cast<int>(0.05f * ih), static_cast<int>(0.08f * iw),
                              static_cast<int>(0.12f * ih));
}
