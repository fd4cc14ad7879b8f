/*
 * Draws the combined response of two filters and lets the user drag a handle for each. Parameter
 * changes are stored in atomics together with a dirty flag; update, on the tick, compares the live
 * values, takes the flag and empties responsePath. An empty responsePath is the signal for
 * paintCurve to rebuild the curves, the handles and the label texts, while a paint with a filled
 * one reuses them. Dragging runs from mouseDown through processEvent to mouseUp, writing one
 * horizontal and one vertical parameter of the chosen filter between beginEdit and endEdit. Eight
 * slots, four per filter, index the parameters, settings, host parameters and edits alike.
 */
#include "UI/Controls/Filter/DoubleFilterView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Parameters/Parameter.h"
#include "UI/Controls/OnOff/OnOffContainer.h"

namespace
{
// A magnitude of 0 is drawn at this level, far below the bottom edge before the clamp.
constexpr double lowestDrawnMagnitude = 1e-12;

// A NaN counts as the lower bound.
float clampedOrLowest(float value, float low, float high)
{
    // std::clamp would pass a NaN through, and the results are cast to int or used as path
    // coordinates, which need a real number.
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

int squaredDistance(juce::Point<int> a, juce::Point<int> b)
{
    const int dx = a.x - b.x, dy = a.y - b.y;
    // The root is left out because distances are only compared with each other: offsets of 3 and 4
    // give 25.
    return dx * dx + dy * dy;
}
} // namespace

DoubleFilterView::DoubleFilterView(FilterParameterGroup first, FilterParameterGroup second)
{
    // The position in this list is the slot number used throughout: 0 to 3 belong to the first
    // filter and 4 to 7 to the second. A null entry gets no settings and counts as absent.
    parameters = {first.frequency, first.resonance, first.gain, first.onOff,
                  second.frequency, second.resonance, second.gain, second.onOff};
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] != nullptr)
            settings[i] = std::make_unique<ParameterSettings>(*parameters[i]);
    types[0].store(static_cast<int>(BiquadFilterType::lowPass));
    types[1].store(static_cast<int>(BiquadFilterType::highPass));

    if (first.onOff != nullptr)
        button1 = std::make_unique<OnOffContainer>(first.onOff, "", std::vector<std::string>{"LP"});
    if (second.onOff != nullptr)
        button2 = std::make_unique<OnOffContainer>(second.onOff, "", std::vector<std::string>{"HP"});

    label1.setJustificationType(juce::Justification::right);
    label2.setJustificationType(juce::Justification::left);
    for (auto* label : {&label1, &label2})
    {
        // The labels lie over the curve, so a press on their text has to reach the view for
        // dragging.
        label->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*label);
    }
    for (auto* button : {button1.get(), button2.get()})
    {
        if (button == nullptr)
            continue;
        addAndMakeVisible(*button);
        button->setUseMargins(false, false, false, false);
        button->setDisplayTitle(false);
        button->setForceSquare(false);
    }
}

DoubleFilterView::~DoubleFilterView()
{
    // A view destroyed in the middle of a drag gets no mouseUp, so open edits are closed here.
    for (auto& edit : edits)
        edit.endEdit();
}

void DoubleFilterView::setMainColor(juce::Colour colour)
{
    mainColor = colour;
    // The two shades tell the filters apart; each switch takes the shade of its filter's handle.
    handleColour1 = colour.brighter(0.2f);
    handleColour2 = colour.darker(0.2f);
    if (button1 != nullptr)
        button1->setMainColor(handleColour1);
    if (button2 != nullptr)
        button2->setMainColor(handleColour2);
    isDirty.store(true);
}

void DoubleFilterView::setIsGrey(bool grey)
{
    isGrey = grey;
    for (auto* button : {button1.get(), button2.get()})
        if (button != nullptr)
            button->setIsGrey(grey);
    isDirty.store(true);
}

void DoubleFilterView::setCurrentState(int filter, bool on)
{
    if (filter == 0)
        on1.store(on);
    else if (filter == 1)
        on2.store(on);
    isDirty.store(true);
}

void DoubleFilterView::setType(int filter, BiquadFilterType type)
{
    // Other filter numbers are ignored here, whereas getType and isOn read any number but 0 as the
    // second filter.
    if (filter == 0 || filter == 1)
        types[static_cast<std::size_t>(filter)].store(static_cast<int>(type));
    isDirty.store(true);
}

BiquadFilterType DoubleFilterView::getType(int filter) const
{
    return static_cast<BiquadFilterType>(types[filter == 0 ? 0u : 1u].load());
}

bool DoubleFilterView::isOn(int filter) const
{
    return filter == 0 ? on1.load() : on2.load();
}

bool DoubleFilterView::isPeak(int filter) const
{
    return getType(filter) == BiquadFilterType::peak;
}

void DoubleFilterView::bindEdits(juce::AudioProcessorValueTreeState& state)
{
    for (std::size_t i = 0; i < settings.size(); ++i)
        if (hostParameters[i] != nullptr)
            edits[i].bind(state, juce::String(settings[i]->id));
}

void DoubleFilterView::parameterChanged(const juce::String& id, float value)
{
    // Works from the stored copies of the size and writes only atomics, because the call may come
    // from any thread. The paths are left alone; the flag at the end makes the next tick empty
    // them.
    const float w = static_cast<float>(viewWidth.load()), h = static_cast<float>(viewHeight.load());
    const auto matches = [&](int slot) {
        return settings[static_cast<std::size_t>(slot)] != nullptr &&
               id == juce::String(settings[static_cast<std::size_t>(slot)]->id);
    };
    if (matches(frequency1) || matches(frequency2))
    {
        const bool first = matches(frequency1);
        updateLocation(value, first ? &x1 : &x2, settings[first ? frequency1 : frequency2].get());
        // The axis is logarithmic: twice the lowest frequency lies one eleventh of the width from
        // the left, so at x = 100 in a view 1100 wide.
        const float f = clampedOrLowest(value, lowestFrequency, static_cast<float>(highestFrequency));
        (first ? handleX1 : handleX2).store(static_cast<int>(w * std::log2(f / lowestFrequency) / 11.0f));
    }
    if (matches(q1) || matches(q2))
    {
        const bool first = matches(q1);
        updateLocation(value, first ? &y1 : &y2, settings[first ? q1 : q2].get());
        // Zero lands at half the height, decibelRange at the top and -decibelRange at the bottom.
        const float q = clampedOrLowest(value, -decibelRange, decibelRange);
        (first ? handleY1 : handleY2).store(static_cast<int>(h - (q + decibelRange) * (h / (2.0f * decibelRange))));
    }
    // The second switch counts only if the first filter has one too, the same rule that attach
    // follows.
    if (settings[state1] != nullptr)
    {
        if (matches(state1))
            on1.store(value != 0.0f);
        if (matches(state2))
            on2.store(value != 0.0f);
    }
    // Raised after the values are stored, so that the tick which takes the flag finds them in
    // place.
    isDirty.store(true);
}

void DoubleFilterView::update()
{
    for (std::size_t i = 0; i < liveSources.size(); ++i)
    {
        if (liveSources[i] == nullptr)
            continue;
        // Relaxed order is enough, as each value stands alone and guards no other data.
        const float v = liveSources[i]->load(std::memory_order_relaxed);
        // A NaN counts as a change on each tick, so the view keeps redrawing until a number
        // returns.
        if (v != liveValues[i] || std::isnan(v) || std::isnan(liveValues[i]))
        {
            isDirty.store(true);
            responsePath.clear();
            modulatedResponsePath.clear();
            liveValues[i] = v;
        }
    }
    // Taken once: a change stored meanwhile marks the next tick.
    if (isDirty.exchange(false))
    {
        responsePath.clear();
        repaint();
    }
}

void DoubleFilterView::updateValue(float position, juce::RangedAudioParameter* parameter, ParameterSettings* s)
{
    if (parameter == nullptr || s == nullptr)
        return;
    // Linear between the ends: position 0.75 over -24 to 24 gives 12. For a frequency this is
    // replaced below by a value interpolated between the notes of both ends, so that equal
    // distances are equal steps in pitch.
    float value = s->minimum + position * (s->maximum - s->minimum);
    if (parameter == hostParameters[frequency1] || parameter == hostParameters[frequency2])
    {
        const float low = noteFromFrequency(s->minimum), high = noteFromFrequency(s->maximum);
        value = frequencyFromNote(low + position * (high - low));
    }
    // The edit is found by the host parameter, not by the settings, since processEvent may pass a
    // gain together with the range of the resonance.
    for (std::size_t i = 0; i < hostParameters.size(); ++i)
        if (hostParameters[i] == parameter)
        {
            edits[i].setPlainValue(value);
            return;
        }
}

void DoubleFilterView::updateLocation(float value, std::atomic<float>* location, ParameterSettings* s)
{
    // Equal ends would divide by zero. Otherwise the result is the share of the range: 70 within
    // 20 to 220 gives 0.25.
    if (location == nullptr || s == nullptr || s->maximum == s->minimum)
        return;
    location->store((value - s->minimum) / (s->maximum - s->minimum));
}

float DoubleFilterView::frequencyValueForLocation(float x) const
{
    const float w = static_cast<float>(getWidth());
    // The frequency doubles with each w / octaveCount pixels, starting from lowestFrequency at x =
    // 0. locationForFrequencyValue is the inverse, and the two must be changed together.
    return lowestFrequency * std::pow(2.0f, x / (w / static_cast<float>(octaveCount)));
}

float DoubleFilterView::locationForFrequencyValue(float frequency) const
{
    const float w = static_cast<float>(getWidth());
    return w * std::log2(frequency / lowestFrequency) / static_cast<float>(octaveCount);
}

float DoubleFilterView::locationForDBValue(float decibels) const
{
    const float h = static_cast<float>(getHeight());
    // Pixels count downwards, so the level is subtracted from the height: decibelRange gives 0,
    // zero gives h / 2 and -decibelRange gives h.
    return h - (decibels + decibelRange) * (h / (2.0f * decibelRange));
}

float DoubleFilterView::valueAtGridIndex(float gridIndex) const
{
    // The index counts octaves: 3 gives eight times the lowest frequency.
    return lowestFrequency * std::pow(2.0f, gridIndex);
}

juce::Point<int> DoubleFilterView::getHandlePosition(int filter) const
{
    return filter == 0 ? juce::Point<int>(handleX1.load(), handleY1.load())
                       : juce::Point<int>(handleX2.load(), handleY2.load());
}

float DoubleFilterView::plainValue(int slot) const
{
    const auto* p = hostParameters[static_cast<std::size_t>(slot)];
    // A missing parameter reads as 0; callers that need a frequency clamp this up to the lowest
    // one.
    return p != nullptr ? p->convertFrom0to1(p->getValue()) : 0.0f;
}

void DoubleFilterView::setDescriptionLabelText(bool first, float frequency, float value)
{
    // Both labels are recoloured on each call, but only the chosen one gets a new text. White
    // marks a filter that is on in a view that is not grey.
    const auto colourFor = [this](bool on) { return on && !isGrey ? juce::Colours::white : juce::Colours::grey; };
    label1.setColour(juce::Label::textColourId, colourFor(on1.load()));
    label2.setColour(juce::Label::textColourId, colourFor(on2.load()));
    char text[96];
    std::snprintf(text, sizeof(text), "%.0f Hz\n%.1f dB", static_cast<double>(frequency), static_cast<double>(value));
    (first ? label1 : label2).setText(text, juce::dontSendNotification);
}

juce::Path DoubleFilterView::drawFilterPath(float frequency1Value, float q1Value, float gain1Value,
                                            float frequency2Value, float q2Value, float gain2Value, double scale,
                                            double evaluatedUpTo, double highest)
{
    const float top = static_cast<float>(highest);
    BiquadCoefficients coefficients[2];
    const float frequencies[2] = {frequency1Value, frequency2Value};
    const float qs[2] = {q1Value, q2Value};
    const float gains[2] = {gain1Value, gain2Value};
    for (int i = 0; i < 2; ++i)
    {
        // Values are brought into range before the coefficients are computed, because live values
        // can lie outside it or be NaN. The gain is passed on as it is.
        const float f = clampedOrLowest(frequencies[i], lowestFrequency, top);
        const float q = clampedOrLowest(qs[i], -decibelRange, decibelRange);
        // The labels are written here too, so the last curve built decides their text: with live
        // values they show the modulated frequency and resonance.
        setDescriptionLabelText(i == 0, f, q);
        coefficients[i].sampleRate = 44100.0f;
        coefficients[i].calculateParams(f, q, gains[i], getType(i));
    }

    const bool first = on1.load(), second = on2.load();
    const int w = getWidth();
    const float h = static_cast<float>(getHeight());
    juce::Path path;
    // The outline starts and ends on the bottom edge, which makes it a closed area that can be
    // filled as well as stroked.
    path.startNewSubPath(0.0f, h);
    for (int i = 0; i < w; ++i)
    {
        const float f = static_cast<float>(std::clamp(static_cast<double>(frequencyValueForLocation(static_cast<float>(i))),
                                                      static_cast<double>(lowestFrequency), highest));
        // Frequencies above evaluatedUpTo keep a magnitude of 0 and are drawn at the bottom edge.
        double m = 0.0;
        if (static_cast<double>(f) <= evaluatedUpTo)
        {
            const double x = static_cast<double>(f) * scale;
            // Filters in series multiply: magnitudes of 2 and 0.5 give 1, which is 0 dB. With both
            // filters off the product stays 1 and the line runs flat at half the height.
            m = 1.0;
            if (first)
                m *= coefficients[0].magnitudeForFrequency(x);
            if (second)
                m *= coefficients[1].magnitudeForFrequency(x);
        }
        // The lower limit keeps the logarithm finite: 1e-12 gives -240 dB, which the clamp below
        // then raises to the bottom of the range.
        const double level = 20.0 * std::log10(std::max(m, lowestDrawnMagnitude));
        const float d = clampedOrLowest(static_cast<float>(level), -decibelRange, decibelRange);
        path.lineTo(static_cast<float>(i), locationForDBValue(d));
    }
    path.lineTo(static_cast<float>(w), h);
    path.closeSubPath();
    return path;
}

void DoubleFilterView::paint(juce::Graphics& g)
{
    // The frame is drawn last so that the curve's fill does not cover it.
    paintCurve(g);
    g.setColour(juce::Colours::white.withAlpha(isGrey ? 0.4f : 1.0f));
    g.drawRect(juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight())),
               getMetrics().getRectLineWidth());
}

void DoubleFilterView::paintCurve(juce::Graphics& g)
{
    const float h = static_cast<float>(getHeight());
    const float lw = getMetrics().getLineWidth();
    const bool first = on1.load(), second = on2.load();
    // The modulated curve depends on the first filter's frequency having a live source, and a grey
    // view does without it.
    const bool live = !isGrey && liveSources[0] != nullptr;
    const float top = static_cast<float>(highestFrequency);
    if (responsePath.isEmpty())
    {
        const float f1 = plainValue(frequency1), q1v = plainValue(q1), g1 = plainValue(gain1);
        const float f2 = plainValue(frequency2), q2v = plainValue(q2), g2 = plainValue(gain2);
        setDescriptionLabelText(true, clampedOrLowest(f1, lowestFrequency, top),
                                clampedOrLowest(q1v, -decibelRange, decibelRange));
        setDescriptionLabelText(false, clampedOrLowest(f2, lowestFrequency, top),
                                clampedOrLowest(q2v, -decibelRange, decibelRange));
        handlePath1.clear();
        handlePath2.clear();
        const float diameter = 6.0f * lw;
        const float gainValues[2] = {g1, g2};
        const float qValues[2] = {q1v, q2v};
        const float frequencies[2] = {f1, f2};
        const bool onStates[2] = {first, second};
        juce::Path* handles[2] = {&handlePath1, &handlePath2};
        for (int i = 0; i < 2; ++i)
        {
            // A filter that is off keeps an empty handle path, so the fills and strokes further
            // down draw nothing for it.
            if (!onStates[i])
                continue;
            // True for i = 0 when the first handle is nearer, and for i = 1 when it is not.
            const bool nearer = (i == 0) == firstHandleNearer;
            // Under the mouse, a single active filter always gets the larger handle; with two,
            // only the nearer one does. At a line width of 2 the diameter grows from 12 to 13.8.
            const bool enlarged = isHovered && (!(first && second) || nearer);
            const float d = enlarged ? 1.15f * diameter : diameter;
            // A peak filter's handle shows its gain as height, the other types show the resonance.
            const float v = isPeak(i) ? clampedOrLowest(gainValues[i], -decibelRange, decibelRange)
                                      : clampedOrLowest(qValues[i], -decibelRange, decibelRange);
            const float x = locationForFrequencyValue(clampedOrLowest(frequencies[i], lowestFrequency, top));
            const float y = locationForDBValue(v);
            handles[i]->addEllipse(x - 0.5f * d, y - 0.5f * d, d, d);
        }
        responsePath = drawFilterPath(f1, q1v, hostParameters[gain1] != nullptr ? g1 : 0.0f, f2, q2v,
                                      hostParameters[gain2] != nullptr ? g2 : 0.0f, frequencyScale, highestEvaluated,
                                      highestFrequency);
        if (live)
        {
            // Live frequencies arrive as notes and are converted here. A missing source gives 0,
            // which drawFilterPath raises to the lowest frequency.
            const auto frequencyOf = [](const std::atomic<float>* source, float note) {
                return source != nullptr ? frequencyFromNote(note) : 0.0f;
            };
            modulatedResponsePath = drawFilterPath(
                frequencyOf(liveSources[0], liveValues[0]), liveValues[1], liveValues[2],
                frequencyOf(liveSources[3], liveValues[3]), liveValues[4], liveValues[5], frequencyScale,
                highestEvaluated, highestFrequency);
        }
    }
    if (live)
    {
        // The layers build up from the back: modulated fill, response fill, modulated outline,
        // response outline, handles. The modulated outline therefore stays visible over the
        // response's fill.
        g.setColour(mainColor.darker(1.0f).withAlpha(0.4f));
        g.fillPath(modulatedResponsePath);
    }
    const bool bright = !isGrey && (first || second);
    // The gradient keeps its first colour down to half the height and fades towards the bottom
    // edge.
    g.setGradientFill(juce::ColourGradient(mainColor.withAlpha(bright ? 1.0f : 0.4f), 0.0f, 0.5f * h,
                                           mainColor.withAlpha(bright ? 0.4f : 0.1f), 0.0f, h, false));
    g.fillPath(responsePath);
    if (live)
    {
        g.setColour(juce::Colours::white.withAlpha(0.5f));
        g.strokePath(modulatedResponsePath, juce::PathStrokeType(lw));
    }
    const auto outline = juce::Colours::white.withAlpha(isGrey ? 0.4f : 1.0f);
    g.setColour(outline);
    g.strokePath(responsePath, juce::PathStrokeType(lw));
    g.setColour(handleColour1);
    g.fillPath(handlePath1);
    g.setColour(handleColour2);
    g.fillPath(handlePath2);
    g.setColour(outline);
    g.strokePath(handlePath1, juce::PathStrokeType(lw));
    g.strokePath(handlePath2, juce::PathStrokeType(lw));
}

void DoubleFilterView::recomputeHandles()
{
    // Uses the same formulas as parameterChanged, but reads the parameters' present values,
    // because pixel positions become stale when the size changes. The two places have to agree, or
    // a handle would be grabbed away from where it is expected. A missing parameter leaves its
    // coordinate as it was.
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float top = static_cast<float>(highestFrequency);
    const auto x = [&](int slot) {
        return static_cast<int>(w * std::log2(clampedOrLowest(plainValue(slot), lowestFrequency, top) / lowestFrequency) /
                                11.0f);
    };
    const auto y = [&](int slot) {
        const float q = clampedOrLowest(plainValue(slot), -decibelRange, decibelRange);
        return static_cast<int>(h - (q + decibelRange) * (h / (2.0f * decibelRange)));
    };
    if (hostParameters[frequency1] != nullptr)
        handleX1.store(x(frequency1));
    if (hostParameters[q1] != nullptr)
        handleY1.store(y(q1));
    if (hostParameters[frequency2] != nullptr)
        handleX2.store(x(frequency2));
    if (hostParameters[q2] != nullptr)
        handleY2.store(y(q2));
}

void DoubleFilterView::resized()
{
    responsePath.clear();
    // parameterChanged reads these copies instead of asking the component for its size from
    // another thread.
    viewWidth.store(getWidth());
    viewHeight.store(getHeight());
    const auto& metrics = getMetrics();
    const float w = static_cast<float>(getWidth());
    const float fh = metrics.getValueFontHeight();
    const float hm = 2.0f * metrics.getHorizontalMargin();
    const float vm = metrics.getVerticalMargin();
    const auto place = [](juce::Component& c, float x, float y, float width, float height) {
        c.setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
    };
    // The first filter's switch and label sit at the right edge, the second's at the left. With a
    // font height of 10, a doubled margin of 4 and a width of 200, the first switch starts at 200
    // - 25 - 4 = 171 and its label at 146, one row lower and two lines high.
    if (button1 != nullptr || button2 != nullptr)
    {
        if (button2 != nullptr)
            place(*button2, hm, vm, 2.5f * fh, fh);
        place(label2, hm, vm + fh, 5.0f * fh, 2.0f * fh);
        if (button1 != nullptr)
            place(*button1, w - 2.5f * fh - hm, vm, 2.5f * fh, fh);
        place(label1, w - 5.0f * fh - hm, vm + fh, 5.0f * fh, 2.0f * fh);
    }
    else
    {
        // Without switches the labels move up into the row the switches would take.
        place(label2, hm, vm, 2.5f * fh, fh);
        place(label1, w - 2.5f * fh - hm, vm, 2.5f * fh, fh);
    }
    recomputeHandles();
    // The smaller font lets the two lines of text fit into a label two font heights high.
    const auto font = metrics.getValueFont().withHeight(0.8f * fh);
    label1.setFont(font);
    label2.setFont(font);
}

void DoubleFilterView::mouseMove(const juce::MouseEvent& event)
{
    mousePosition = event.getEventRelativeTo(this).getPosition();
    // At equal distance the second filter counts as nearer; mouseDown breaks a tie the same way.
    const bool nearer =
        squaredDistance(mousePosition, getHandlePosition(0)) < squaredDistance(mousePosition, getHandlePosition(1));
    // Only a change of the nearer handle marks the view, which avoids rebuilding the curves on
    // each mouse movement.
    if (nearer != firstHandleNearer)
    {
        firstHandleNearer = nearer;
        isDirty.store(true);
    }
}

void DoubleFilterView::mouseEnter(const juce::MouseEvent& event)
{
    isHovered = true;
    mousePosition = event.getEventRelativeTo(this).getPosition();
    // The handle's size is part of the cached paths, so hovering has to trigger a rebuild.
    isDirty.store(true);
}

void DoubleFilterView::mouseExit(const juce::MouseEvent&)
{
    isHovered = false;
    isDirty.store(true);
}

void DoubleFilterView::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || event.eventComponent != this)
        return;
    const bool first = on1.load(), second = on2.load();
    // With both filters off there is no handle to drag, and processEvent then ignores the
    // movements that follow.
    if (!first && !second)
    {
        isDragging = false;
        return;
    }
    const auto position = event.getPosition();
    if (first && second)
        dragsFirst = squaredDistance(position, getHandlePosition(0)) < squaredDistance(position, getHandlePosition(1));
    else
        dragsFirst = first;
    isDragging = true;
    // One undo step and one gesture per parameter of the dragged filter, until the release.
    const int base = dragsFirst ? 0 : 4;
    // A peak filter that has a gain parameter is dragged by gain, others by resonance: the second
    // filter as a peak uses slots 4 and 6, otherwise 4 and 5. processEvent makes the same choice,
    // and both must match so that the values written belong to the edits begun here.
    const int vertical = isPeak(dragsFirst ? 0 : 1) && hostParameters[static_cast<std::size_t>(base + 2)] != nullptr
                             ? base + 2
                             : base + 1;
    edits[static_cast<std::size_t>(base)].beginEdit();
    edits[static_cast<std::size_t>(vertical)].beginEdit();
    (dragsFirst ? handleX1 : handleX2).store(position.x);
    (dragsFirst ? handleY1 : handleY2).store(position.y);
    // The press itself already moves the filter to the pointer, so a click without any movement
    // sets its values.
    processEvent(event);
}

void DoubleFilterView::mouseDrag(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    processEvent(event);
}

void DoubleFilterView::mouseUp(const juce::MouseEvent&)
{
    isDragging = false;
    // Goes over all slots, so it need not remember which two the press began.
    for (auto& edit : edits)
        edit.endEdit();
}

void DoubleFilterView::processEvent(const juce::MouseEvent& event)
{
    if (!isDragging)
        return;
    const auto position = event.getEventRelativeTo(this).getPosition();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // A view without area would divide by zero below.
    if (w <= 0.0f || h <= 0.0f)
        return;
    // Clamping holds the value at the end of its range when the pointer leaves the view. In a 400
    // x 200 view the point (100, 50) gives nx = 0.25 and, with the height counted from the bottom,
    // ny = 0.75.
    const float nx = std::clamp(static_cast<float>(position.x) / w, 0.0f, 1.0f);
    const float ny = std::clamp(1.0f - static_cast<float>(position.y) / h, 0.0f, 1.0f);
    const int filter = dragsFirst ? 0 : 1;
    const std::size_t base = dragsFirst ? 0u : 4u;
    (dragsFirst ? x1 : x2).store(nx);
    (dragsFirst ? y1 : y2).store(ny);
    updateValue(nx, hostParameters[base], settings[base].get());
    // A peak filter's gain moves over the Q parameter's range.
    auto* vertical = isPeak(filter) && hostParameters[base + 2] != nullptr ? hostParameters[base + 2]
                                                                            : hostParameters[base + 1];
    // The settings are always those of the resonance, even when the parameter written is the gain.
    updateValue(ny, vertical, settings[base + 1].get());
    (dragsFirst ? handleX1 : handleX2).store(position.x);
    (dragsFirst ? handleY1 : handleY2).store(position.y);
    // Emptied and repainted directly, so the curve follows the pointer without waiting for the
    // tick.
    responsePath.clear();
    repaint();
}
