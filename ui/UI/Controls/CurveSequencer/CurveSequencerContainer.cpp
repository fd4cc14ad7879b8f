/*
 * Builds up to sixteen steps over one shared parameter list, lays them out beneath a grid that
 * takes the mouse, and passes settings to both. Edits run from the grid to a step and on to its
 * host parameter. The parameter's change comes back through the step's tick, which calls
 * onValueSet here so that the preceding segment can follow. The playhead arrives separately,
 * polled from two atomics in update. Attach must run before edits can reach the host or be grouped
 * for undo.
 */
#include "UI/Controls/CurveSequencer/CurveSequencerContainer.h"

#include <algorithm>
#include <cmath>

#include "Parameters/Parameter.h"
#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/StepSequencer/StepSequencerContainer.h"

CurveSequencerContainer::CurveSequencerContainer(Parameter* parameterToEdit, std::vector<Parameter*> others,
                                                 std::string title)
    : UIContainer(parameterToEdit, std::move(title)), grid(std::make_unique<CurveSequencerGrid>())
{
    std::vector<Parameter*> all;
    all.reserve(others.size() + 1);
    all.push_back(parameterToEdit);
    all.insert(all.end(), others.begin(), others.end());
    // With 32 parameters, step 3 takes all[3] as its value and all[19] as its mode. Any other
    // count gives the curve the full height and leaves no footer strip.
    const bool withModes = all.size() == 2 * stepCount;
    stepHeightRatio = withModes ? 0.88f : 1.0f;

    std::vector<CurveSequencerStep*> gridSteps;
    for (int i = 0; i < stepCount; ++i)
    {
        const auto at = static_cast<std::size_t>(i);
        Parameter* valueParameter = at < all.size() ? all[at] : nullptr;
        Parameter* curveParameter = withModes ? all[at + stepCount] : nullptr;
        auto step = std::make_unique<CurveSequencerStep>(i, valueParameter, curveParameter, stepHeightRatio, this);
        addAndMakeVisible(*step);
        gridSteps.push_back(step.get());
        steps.push_back(std::move(step));
    }
    grid->setSteps(std::move(gridSteps));
    grid->setCurveAreaRatio(stepHeightRatio);
    // Added after the steps, so it lies above them and gets the mouse first.
    addAndMakeVisible(*grid);
    alwaysUpdate = true;
}

CurveSequencerContainer::~CurveSequencerContainer()
{
    // The grid may hold gestures open on the steps' parameters.
    grid->setSteps({});
    // The steps go first, and their destructors close any open host gestures. The grid then ends a
    // pending undo step with an empty step list, so it follows no dangling pointers.
    steps.clear();
    grid.reset();
}

void CurveSequencerContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    grid->valueTreeState = &state;
    for (auto& step : steps)
        step->attach(state);
}

void CurveSequencerContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    for (auto& step : steps)
        step->setColor(colour);
    updateColors();
}

void CurveSequencerContainer::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    for (auto& step : steps)
        step->setIsGrey(grey);
    grid->setIsGrey(grey);
}

int CurveSequencerContainer::shownLength() const
{
    return std::clamp(sequencerLength, 0, static_cast<int>(steps.size()));
}

void CurveSequencerContainer::update()
{
    if (!isGrey && playheadSource != nullptr)
    {
        const float position = playheadSource[0].load(std::memory_order_relaxed);
        const float value = playheadSource[1].load(std::memory_order_relaxed);
        // The whole part picks the step and the rest is the place within it: position 5.25 puts
        // the playhead a quarter of the way into step 5. A negative, too large or NaN position
        // fails the range check below.
        const float s = std::floor(position);
        if (s >= 0.0f && s < static_cast<float>(steps.size()))
        {
            auto* step = steps[static_cast<std::size_t>(s)].get();
            // A position of -1 hides the playhead on the step it has just left.
            if (lastPlayheadStep != nullptr && lastPlayheadStep != step)
                lastPlayheadStep->setPlayhead(-1.0f, lastPlayheadStep->playheadValue);
            const float fraction = position - s;
            if (fraction != step->playheadPosition || value != step->playheadValue)
                step->setPlayhead(fraction, value);
            lastPlayheadStep = step;
        }
    }
    // Runs after the playhead is handed over, so a step marked by setPlayhead repaints in the same
    // tick.
    for (auto& step : steps)
        step->update();
}

void CurveSequencerContainer::chainInto(int i)
{
    const int n = shownLength();
    if (i < 0 || i >= static_cast<int>(steps.size()) || n < 1)
        return;
    // Step 0 feeds the last shown step: with 8 shown, that is step 7. With one shown, the step
    // follows itself.
    const int p = i == 0 ? n - 1 : i - 1;
    auto& step = *steps[static_cast<std::size_t>(i)];
    auto& previous = *steps[static_cast<std::size_t>(p)];
    // A RampDown segment starts at the top whatever its value, so the segment before it has to end
    // at 1.
    previous.nextValue = step.getCurveMode() == CurveSequencerStepFooter::RampDown ? 1.0f : step.getValue();
    previous.repaint();
}

void CurveSequencerContainer::onValueSet(int index, float)
{
    // The value argument is not needed, because the start height also depends on the mode and
    // chainInto reads both from the step.
    chainInto(index);
}

void CurveSequencerContainer::setSequencerLength(int n)
{
    sequencerLength = n;
    grid->setLength(n);
    // The wrap moves with the length: going from 16 to 8, step 7 must now end at step 0 instead of
    // step 8.
    for (int i = 0; i < shownLength(); ++i)
        chainInto(i);
    resized();
}

void CurveSequencerContainer::setResolution(float r)
{
    resolution = r;
    updateColors();
}

void CurveSequencerContainer::updateColors()
{
    const int g = StepSequencerContainer::groupSize(resolution);
    const auto darker = mainColor.darker(0.3f);
    // Alternates two shades by group: with a group size of 4, steps 0 to 3 take the main colour
    // and 4 to 7 the darker one.
    for (std::size_t i = 0; i < steps.size(); ++i)
        steps[i]->setColor((static_cast<int>(i) / g) % 2 == 0 ? mainColor : darker);
}

void CurveSequencerContainer::setAmount(float a)
{
    grid->setAmount(a);
}

void CurveSequencerContainer::setRandomness(float r)
{
    randomness = r;
    for (auto& step : steps)
        step->setRange(r);
}

void CurveSequencerContainer::setSnap(bool on)
{
    grid->setSnap(on);
}

void CurveSequencerContainer::setLines(std::vector<CurveSequencerGrid::Line> lines)
{
    grid->setLines(std::move(lines));
}

void CurveSequencerContainer::setStepsRange(float minimum, float maximum)
{
    for (auto& step : steps)
        step->setStepsRange(minimum, maximum);
}

void CurveSequencerContainer::setReferecenceValues(float reset, float floor)
{
    // The two numbers serve different ends: reset is the value written by reset() and the height
    // the grid lines scale around, while floor is the baseline of each step's fill.
    resetValue = reset;
    grid->setReferenceValue(reset);
    for (auto& step : steps)
        step->setReferenceValue(floor);
}

void CurveSequencerContainer::reset()
{
    auto* state = grid->valueTreeState;
    if (state != nullptr)
        ParameterEdit::beginUndoStep(*state);
    // Outside a press each write is a host gesture of its own; the surrounding undo step joins
    // them into one.
    for (auto& step : steps)
        step->setValue(resetValue);
    if (state != nullptr)
        ParameterEdit::endUndoStep(*state);
}

void CurveSequencerContainer::blinkStep(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= steps.size())
        return;
    // Counted in ticks, shorter at higher resolutions: 4 gives 3 ticks, and 24 gives 0.5, raised
    // to 1. The minimum also matters because the step divides by this length.
    const float length = resolution > 0.0f ? 12.0f / resolution : 1.0f;
    steps[static_cast<std::size_t>(index)]->blinkStep(std::max(length, 1.0f));
}

std::vector<ControlParameter> CurveSequencerContainer::getRightClickParameters(const juce::MouseEvent& event)
{
    auto* target = grid->getParameterForTouchEvent(event);
    if (target == nullptr)
        return {};
    return {ControlParameter(juce::String(target->name), target)};
}

void CurveSequencerContainer::resized()
{
    UIContainer::resized();
    const float left = getLeftMargin();
    const float top = getTopMargin() + titleHeight;
    const float width = static_cast<float>(getWidth()) - left - getRightMargin();
    const float height = static_cast<float>(getHeight()) - titleHeight - getTopMargin() - getBottomMargin();
    grid->setBounds(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height));
    for (auto& step : steps)
        step->setVisible(false);
    // Leaves the steps hidden and avoids dividing by zero below.
    if (sequencerLength < 1)
        return;
    // Uses the unclamped length, as the grid's dividers and hit test do, so the three stay
    // aligned.
    const float w = static_cast<float>(grid->getWidth()) / static_cast<float>(sequencerLength);
    for (int k = 0; k < shownLength(); ++k)
    {
        auto& step = *steps[static_cast<std::size_t>(k)];
        // Rounding the left edge down and the width up leaves no gaps: at w = 6.25 with no margin,
        // step 1 covers 6 to 13 and step 2 starts at 12.
        step.setBounds(static_cast<int>(std::floor(w * static_cast<float>(k)) + left), grid->getY(),
                       static_cast<int>(std::ceil(w)), grid->getHeight());
        step.setVisible(true);
    }
}
