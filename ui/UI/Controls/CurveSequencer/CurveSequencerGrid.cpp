/*
 * Turns mouse presses and drags into step edits and draws the reference lines, labels and dividers
 * over the steps. A press fixes whether the drag edits values or modes, opens an undo step and
 * arms the steps' gestures; editAt then does the writing until finishGesture closes it all. Line
 * heights depend on the amount, the reference value and the curve area, so the setters for these
 * place the labels again. Lines and labels are paired by index, and there may be more labels than
 * lines. The step pointers are borrowed and must be valid or cleared when the grid is destroyed.
 */
#include "UI/Controls/CurveSequencer/CurveSequencerGrid.h"

#include <algorithm>
#include <cmath>

#include "LookAndFeel/UIMetrics.h"
#include "LookAndFeel/Varnik.h"
#include "UI/Controls/CurveSequencer/CurveSequencerStep.h"
#include "UI/Controls/ParameterBinding.h"

CurveSequencerGrid::CurveSequencerGrid() : font(Varnik::getFontLight())
{
    const std::pair<float, const char*> defaults[] = {{1.0f, "1"},         {0.75f, "3/4"}, {2.0f / 3.0f, "2/3"},
                                                      {0.5f, "1/2"},       {1.0f / 3.0f, "1/3"},
                                                      {0.25f, "1/4"},      {0.0f, "0"}};
    for (const auto& [v, text] : defaults)
    {
        lines.push_back({v, juce::String(text), false, 0.4f});
        addLabel();
        labels.back()->setText(juce::String(text), juce::dontSendNotification);
    }
}

CurveSequencerGrid::~CurveSequencerGrid()
{
    // Covers destruction in the middle of a press, which would otherwise leave the undo step open.
    finishGesture();
}

void CurveSequencerGrid::addLabel()
{
    auto label = std::make_unique<juce::Label>();
    label->setFont(font);
    label->setJustificationType(juce::Justification::right);
    // Labels span the full width, so they must let presses through to the grid.
    label->setInterceptsMouseClicks(false, false);
    // Starts hidden; placeLabels decides whether it is shown.
    addChildComponent(*label);
    labels.push_back(std::move(label));
}

void CurveSequencerGrid::setLength(int n)
{
    length = n;
    repaint();
}

void CurveSequencerGrid::setAmount(float a)
{
    amount = a;
    placeLabels();
    repaint();
}

void CurveSequencerGrid::setReferenceValue(float r)
{
    referenceValue = r;
    placeLabels();
    repaint();
}

void CurveSequencerGrid::setIsGrey(bool grey)
{
    isGrey = grey;
    repaint();
}

void CurveSequencerGrid::setCurveAreaRatio(float ratio)
{
    curveAreaRatio = ratio;
    placeLabels();
    repaint();
}

void CurveSequencerGrid::setLines(std::vector<Line> newLines)
{
    lines = std::move(newLines);
    // Labels are reused and not removed, so old texts are cleared first. Those beyond the new line
    // count stay empty, and placeLabels hides them.
    for (auto& label : labels)
        label->setText({}, juce::dontSendNotification);
    while (labels.size() < lines.size())
        addLabel();
    // Lets paint stroke the lines as one path. An empty list also yields true, which is why paint
    // checks for emptiness before it reads the front line.
    sameAlpha = std::all_of(lines.begin(), lines.end(), [this](const Line& l) { return l.alpha == lines.front().alpha; });
    for (std::size_t i = 0; i < lines.size(); ++i)
        labels[i]->setText(lines[i].text, juce::dontSendNotification);
    placeLabels();
    repaint();
}

bool CurveSequencerGrid::isTouchingFooter(juce::Point<int> p) const
{
    const float c = curveHeight();
    // At height 200 and ratio 0.88 the curve area is 176 high: y = 180 is in the footer, y = 176
    // still in the curve. A curve area of no height counts as footer.
    return c > 0.0f ? (c - static_cast<float>(p.y)) / c < 0.0f : true;
}

int CurveSequencerGrid::getTouchIndex(juce::Point<int> p) const
{
    const int count = std::min(length, static_cast<int>(steps.size()));
    if (count < 1 || getWidth() <= 0)
        return -1;
    // With 8 steps over 400 pixels, x = 130 gives 2.6 and so step 2. A drag past either side stays
    // on the first or last step.
    const float i = std::floor(static_cast<float>(length) * static_cast<float>(p.x) / static_cast<float>(getWidth()));
    return static_cast<int>(std::clamp(i, 0.0f, static_cast<float>(count - 1)));
}

CurveSequencerStep* CurveSequencerGrid::stepAt(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < steps.size() ? steps[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

Parameter* CurveSequencerGrid::getParameterForTouchEvent(const juce::MouseEvent& e) const
{
    // The event may come from another component, so its position is converted to the grid's
    // coordinates first.
    const auto p = getLocalPoint(e.eventComponent, e.position).toInt();
    auto* step = stepAt(getTouchIndex(p));
    if (step == nullptr)
        return nullptr;
    return isTouchingFooter(p) ? step->getCurveParameter() : step->getValueParameter();
}

float CurveSequencerGrid::linePosition(float v) const
{
    // Lines spread away from the reference as the amount shrinks: with reference 1 and amount 0.5,
    // the 0.75 line lies at height 0.5. The floor of 0.01 prevents division by zero.
    return referenceValue + (v - referenceValue) / std::max(amount, 0.01f);
}

float CurveSequencerGrid::snapped(float v) const
{
    if (!snap)
        return v;
    float best = 1.0f;
    float chosen = 1.0f;
    for (const auto& line : lines)
    {
        const float p = linePosition(line.value);
        // The strict comparison lets the earlier line win a tie. With the default lines at amount
        // 1, a press at 0.6 picks 2/3, as 1/2 is farther away. The result is the line's drawn
        // height, not its value, since setValue expects a height.
        if (std::abs(v - p) < best)
        {
            best = std::abs(v - p);
            chosen = p;
        }
    }
    return chosen;
}

void CurveSequencerGrid::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    // Closes a press that got no release, so that undo steps and gestures stay paired.
    finishGesture();
    if (valueTreeState != nullptr)
        ParameterEdit::beginUndoStep(*valueTreeState);
    pressed = true;
    // This just arms the steps; the host sees a gesture from a step once it is first written.
    for (auto* step : steps)
        if (step != nullptr)
            step->beginGesture();
    const auto p = e.getPosition();
    // Decided once per press, so a value drag that strays below the curve area keeps editing
    // values.
    touchingFooter = isTouchingFooter(p);
    touchIndex = getTouchIndex(p);
    // Makes the editAt call below a no-op for a footer press: the range is the pressed step alone,
    // which is skipped. The mode cycles on release.
    lastFooterIndex = touchIndex;
    editAt(p);
}

void CurveSequencerGrid::mouseDrag(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || !pressed)
        return;
    editAt(e.getPosition());
}

void CurveSequencerGrid::editAt(juce::Point<int> p)
{
    const int index = getTouchIndex(p);
    auto* step = stepAt(index);
    if (step == nullptr)
        return;
    if (touchingFooter)
    {
        auto* source = stepAt(touchIndex);
        if (source == nullptr)
            return;
        // Every step between the last one reached and this one takes the mode, so a quick
        // drag skips none.
        const int from = lastFooterIndex < 0 ? index : lastFooterIndex;
        const int direction = index >= from ? 1 : -1;
        for (int i = from;; i += direction)
        {
            // The pressed step is the source and keeps its mode, even when the drag passes back
            // over it. After a press on 2 with the last event at 3, reaching 6 sets steps 3 to 6.
            if (i != touchIndex)
                if (auto* passed = stepAt(i))
                    passed->setCurve(source->getCurveMode());
            if (i == index)
                break;
        }
        lastFooterIndex = index;
        return;
    }
    const float c = curveHeight();
    if (c <= 0.0f)
        return;
    // Screen y grows downwards, so it is flipped: with a curve height of 176, y = 44 gives 0.75.
    // Positions above or below the area clamp to 1 or 0.
    const float v = std::clamp((c - static_cast<float>(p.y)) / c, 0.0f, 1.0f);
    step->setValue(snapped(v));
}

void CurveSequencerGrid::mouseUp(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || !pressed)
        return;
    // Comparing by column means a drag that returns to the pressed step also cycles it.
    if (touchingFooter && getTouchIndex(e.getPosition()) == touchIndex)
        if (auto* step = stepAt(touchIndex))
        {
            const int mode = step->getCurveMode();
            // Moves to the next mode; Smooth, or a number outside the range, goes back to 0. This
            // comes before finishGesture so that the write belongs to the same undo step.
            step->setCurve(mode >= 0 && mode < CurveSequencerStepFooter::Smooth ? mode + 1 : 0);
        }
    touchingFooter = false;
    finishGesture();
}

void CurveSequencerGrid::finishGesture()
{
    if (!pressed)
        return;
    // Cleared first, so another call does nothing and the undo step is ended once.
    pressed = false;
    for (auto* step : steps)
        if (step != nullptr)
            step->endGesture();
    if (valueTreeState != nullptr)
        ParameterEdit::endUndoStep(*valueTreeState);
}

void CurveSequencerGrid::placeLabels()
{
    const float c = curveHeight();
    const float a = std::max(amount, 0.01f);
    const float fontHeight = font.getHeight();
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
        if (i >= lines.size())
        {
            labels[i]->setVisible(false);
            continue;
        }
        const auto& line = lines[i];
        // The same height as linePosition, turned into pixels from the top: (1 - linePosition) *
        // c. Paint repeats the formula, so change them together or labels and lines drift apart.
        const float y = (1.0f - referenceValue) * c + (referenceValue - line.value) * c / a;
        if (y > c || std::isnan(y))
        {
            labels[i]->setVisible(false);
            continue;
        }
        const float top = line.labelBelow ? y : y - 1.5f * fontHeight;
        labels[i]->setBounds(0, static_cast<int>(top), getWidth(), static_cast<int>(2.0f * fontHeight));
        labels[i]->setVisible(true);
    }
}

void CurveSequencerGrid::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float c = curveHeight();
    const float a = std::max(amount, 0.01f);

    juce::Path path;
    for (const auto& line : lines)
    {
        const float y = (1.0f - referenceValue) * c + (referenceValue - line.value) * c / a;
        if (y > c || std::isnan(y))
            continue;
        // With differing alphas the path holds one line at a time; otherwise the lines gather and
        // are stroked once after the loop.
        if (!sameAlpha)
            path.clear();
        path.startNewSubPath(0.0f, y);
        path.lineTo(w, y);
        if (!sameAlpha)
        {
            g.setColour(juce::Colours::white.withAlpha(isGrey ? 0.1f : 0.8f * line.alpha));
            g.strokePath(path, juce::PathStrokeType(0.5f));
        }
    }
    if (sameAlpha && !lines.empty())
    {
        g.setColour(juce::Colours::white.withAlpha(isGrey ? 0.1f : 0.8f * lines.front().alpha));
        g.strokePath(path, juce::PathStrokeType(0.5f));
    }

    juce::Path dividers;
    if (length > 0)
    {
        for (int i = 0; i < length; ++i)
        {
            const float x = static_cast<float>(i) * w / static_cast<float>(length);
            dividers.startNewSubPath(x, 0.0f);
            dividers.lineTo(x, h);
        }
    }
    // Separates the curve from the footer; at ratio 1 it falls on the bottom of the frame.
    dividers.startNewSubPath(0.0f, c);
    dividers.lineTo(w, c);
    const float rectLine = UIMetrics::of(this).getRectLineWidth();
    g.setColour(juce::Colours::white.withAlpha(isGrey ? 0.4f : 1.0f));
    g.strokePath(dividers, juce::PathStrokeType(rectLine));
    g.drawRect(juce::Rectangle<float>(0.0f, 0.0f, w, h), rectLine);
}

void CurveSequencerGrid::resized()
{
    // The font follows the height, 12 for a grid 200 high, and label offsets are multiples of it,
    // so placement comes last.
    font = Varnik::getFontLight().withHeight(0.06f * static_cast<float>(getHeight()));
    for (auto& label : labels)
        label->setFont(font);
    placeLabels();
}
