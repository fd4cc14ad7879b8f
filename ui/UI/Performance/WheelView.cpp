/*
 * Wraps a slider that is moved from two sides. setValue() parks a host position in atomics for
 * update() to show, while the user's moves arrive in sliderValueChanged(), which records and
 * reports them. Host positions leave reportedValue alone, so releaseHeldInput() can tell whether
 * the user left the pitch wheel bent.
 */
#include "UI/Performance/WheelView.h"

namespace
{
constexpr float centre = 0.5f;
}

WheelView::WheelView(WheelViewDelegate* d, WheelType t)
    : delegate(d), type(t), slider(std::make_unique<juce::Slider>()),
      reportedValue(t == WheelViewDelegate::pitch ? centre : 0.0f)
{
    slider->setLookAndFeel(&look);
    slider->setSliderStyle(juce::Slider::LinearVertical);
    slider->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider->setRange(0.0, 1.0, 0.0);
    slider->setValue(reportedValue, juce::dontSendNotification);
    slider->addListener(this);
    addAndMakeVisible(*slider);
}

WheelView::~WheelView()
{
    slider->removeListener(this);
    slider->setLookAndFeel(nullptr);
}

void WheelView::setValue(float value)
{
    // Value first, then the flag with release order, so update() cannot see the flag without a
    // value at least this new.
    pendingValue.store(value, std::memory_order_relaxed);
    hasPendingValue.store(true, std::memory_order_release);
}

void WheelView::update()
{
    // Cleared before the value is read, so a position stored in between is shown on the next tick.
    if (!hasPendingValue.exchange(false, std::memory_order_acq_rel))
        return;
    const float value = pendingValue.load(std::memory_order_relaxed);
    if (slider->isMouseButtonDown())
        return;
    slider->setValue(value, juce::dontSendNotification);
}

bool WheelView::releaseHeldInput()
{
    // The exact comparison works because 0.5 has an exact value in both float and double.
    if (type != WheelViewDelegate::pitch || reportedValue == centre)
        return false;
    slider->setValue(centre, juce::dontSendNotification);
    reportedValue = centre;
    if (delegate != nullptr)
        delegate->onWheelValueChanged(type, centre);
    return true;
}

void WheelView::resized()
{
    slider->setBounds(getLocalBounds());
}

void WheelView::sliderValueChanged(juce::Slider*)
{
    reportedValue = static_cast<float>(slider->getValue());
    if (delegate != nullptr)
        delegate->onWheelValueChanged(type, reportedValue);
}

void WheelView::sliderDragEnded(juce::Slider*)
{
    // Reported at once: a later, asynchronous report could carry a host position shown since.
    if (type == WheelViewDelegate::pitch)
        slider->setValue(centre, juce::sendNotificationSync);
}
