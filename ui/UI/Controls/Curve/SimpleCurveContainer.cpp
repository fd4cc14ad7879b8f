/*
 * Connects a curve view and an optional curve-type selector to the plugin state. attach looks up
 * the live value cells, binds the view and registers this object as a listener. From then on
 * parameterChanged only sets atomic marks in the view, and update, called on the editor tick,
 * turns them into a repaint. The destructor undoes the registration, so the plugin state must
 * outlive this container.
 */
#include "UI/Controls/Curve/SimpleCurveContainer.h"

#include <cmath>

#include "Parameters/Parameter.h"

namespace
{
// The nearest whole number, halves away from zero, is not 0.
bool isNegativeForm(float value)
{
    // Avoids the rounding itself: 0.5 would round to 1 and -0.5 to -1, so both count, while 0.49
    // would round to 0 and does not.
    return std::abs(value) >= 0.5f;
}
} // namespace

SimpleCurveContainer::SimpleCurveContainer(Parameter* curve, std::string title, ParameterUI* dots,
                                           Parameter* curveType)
    : UIContainer(curve, title), view(std::make_unique<SimpleCurveView>()), feedbackParameter(dots),
      curveTypeParameter(curveType)
{
    alwaysUpdate = true;
    addAndMakeVisible(*view);
    if (curveType != nullptr)
    {
        curveTypeRadio = std::make_unique<RadioContainer>(curveType, title, std::vector<std::string>{});
        curveTypeRadio->setMaxTextCharacterCount(3);
        curveTypeRadio->setDisplayTitle(false);
        // Added after the view, so it lies in front of it where the two overlap.
        addAndMakeVisible(*curveTypeRadio);
    }
}

SimpleCurveContainer::~SimpleCurveContainer()
{
    // Listeners go first: parameterChanged uses the view, which must still exist if a change
    // arrives meanwhile. An id is filled in only when its listener is registered, so an empty one
    // has nothing to remove.
    if (state != nullptr)
    {
        if (curveId.isNotEmpty())
            state->removeParameterListener(curveId, this);
        if (curveTypeId.isNotEmpty())
            state->removeParameterListener(curveTypeId, this);
    }
    curveTypeRadio.reset();
    view.reset();
}

void SimpleCurveContainer::attach(juce::AudioProcessorValueTreeState& newState)
{
    // Attaching works once; a second call returns here, which keeps the listeners from being
    // registered twice.
    if (parameter == nullptr || state != nullptr)
        return;
    state = &newState;
    const juce::String id(parameter->name);
    const std::atomic<float>* dots = nullptr;
    std::size_t dotCount = 0;
    if (feedbackParameter != nullptr)
    {
        dots = FeedbackCells::find(newState, *feedbackParameter).valuePointer();
        dotCount = dots != nullptr ? static_cast<std::size_t>(feedbackParameter->feedbackCount) : 0;
    }
    view->bind(newState, id, FeedbackCells::find(newState, *parameter).valuePointer(), dots, dotCount);
    // bind leaves the view's parameter null when the id is not found, and then there is nothing to
    // listen to.
    if (view->parameter != nullptr)
    {
        curveId = id;
        newState.addParameterListener(curveId, this);
    }
    if (curveTypeRadio == nullptr || curveTypeParameter == nullptr)
        return;
    curveTypeRadio->attach(newState);
    const juce::String typeId(curveTypeParameter->name);
    auto* typeParameter = newState.getParameter(typeId);
    if (typeParameter == nullptr)
        return;
    curveTypeId = typeId;
    // A listener hears only later changes, so the current choice is also read once below.
    newState.addParameterListener(curveTypeId, this);
    // The plain choice, as the listener hears it later.
    if (!negativeCurveForced.load())
        view->setUseNegativeCurve(isNegativeForm(typeParameter->convertFrom0to1(typeParameter->getValue())));
}

void SimpleCurveContainer::parameterChanged(const juce::String& id, float value)
{
    // The new value is not passed on in effect: the view just marks itself and reads the amount
    // from the parameter when it paints.
    if (id == curveId)
        view->setValue(value);
    else if (id == curveTypeId && !negativeCurveForced.load())
        view->setUseNegativeCurve(isNegativeForm(value));
}

void SimpleCurveContainer::setUseNegativeCurve(bool negative)
{
    // Set before the form is changed, so that a curve-type change arriving afterwards is ignored.
    // Nothing in this class clears it again.
    negativeCurveForced.store(true);
    view->setUseNegativeCurve(negative);
}

void SimpleCurveContainer::setFeedbackValuesCount(std::size_t n)
{
    view->setFeedbackValuesCount(n);
}

void SimpleCurveContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    view->mainColor = colour;
    // Serves only to request a repaint on the next tick; the argument is ignored.
    view->setValue(0.0f);
    if (curveTypeRadio != nullptr)
        curveTypeRadio->setMainColor(colour);
}

void SimpleCurveContainer::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    view->isGrey = grey;
    view->setValue(0.0f);
    if (curveTypeRadio != nullptr)
        curveTypeRadio->setIsGrey(grey);
}

void SimpleCurveContainer::update()
{
    view->update();
    if (curveTypeRadio != nullptr)
        curveTypeRadio->update();
}

void SimpleCurveContainer::resized()
{
    UIContainer::resized();
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    const float x = l;
    const float y = titleHeight + t;
    const float w = static_cast<float>(getWidth()) - (l + r);
    const float h = static_cast<float>(getHeight()) - titleHeight - (t + b);
    view->setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    if (curveTypeRadio == nullptr)
        return;
    // Each button gets a quarter of the view's height. With a 200 x 100 view and two buttons, a is
    // 50 and the selector is 40 x 50, starting 160 across and 50 down inside the view.
    const float a = 0.25f * h * static_cast<float>(curveTypeRadio->buttonsCount());
    curveTypeRadio->setBounds(static_cast<int>(x + w - 0.2f * w), static_cast<int>(y + h - a),
                              static_cast<int>(0.2f * w), static_cast<int>(a));
}
