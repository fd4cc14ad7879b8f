#include "Parameters/ParameterValue.h"

#include <algorithm>
#include <cmath>

#include "Math/SignalProcessing.h"

float roundHalfAway(float value)
{
    return std::round(value);
}

ParameterRamper::ParameterRamper() : buffer(new float[kCapacity]())
{
}

ParameterRamper::~ParameterRamper()
{
    delete[] buffer;
}

void ParameterRamper::startRamp(float newTarget, unsigned long n, bool roundToInt)
{
    const float v = roundToInt ? roundHalfAway(newTarget) : newTarget;
    target.store(n == 0 ? v : newTarget, std::memory_order_relaxed);
    rampTo(v, n);
    notifyOwner();
}

void ParameterRamper::rampTo(float v, unsigned long n)
{
    if (n == 0)
    {
        endValue = v;
        step = 0.0f;
        remaining = 0;
        filled = false;
        return;
    }
    // Continue from wherever the running ramp stands, never from its old end.
    const float current = getCurrentValue();
    step = (current - v) / static_cast<float>(n);
    remaining = n;
    endValue = v;
    startValue = current;
    length = n;
}

float ParameterRamper::getCurrentValue() const
{
    if (remaining == 0)
        return endValue;
    // The same arithmetic as the buffer's.
    float value = 0.0f;
    SignalProcessing::ramp(static_cast<float>(length - remaining), 1.0f, &value, 1);
    SignalProcessing::mul_s_add_s(&value, -step, startValue, &value, 1);
    return std::clamp(value, std::min(startValue, endValue), std::max(startValue, endValue));
}

float* ParameterRamper::getAndStep(unsigned long n, bool& changed)
{
    n = std::min(n, capacity);
    if (remaining > 0)
    {
        // Each frame from its place in the ramp, start - j x step: the same value whichever render
        // call the frame falls in.
        SignalProcessing::ramp(static_cast<float>(length - remaining), 1.0f, buffer, n);
        SignalProcessing::mul_s_add_s(buffer, -step, startValue, buffer, n);
        // The clip pins the frames after the ramp's end to endValue exactly, and keeps float
        // rounding from overshooting on the way.
        SignalProcessing::clip(buffer, std::min(startValue, endValue), std::max(startValue, endValue), buffer, n);
        // The frames after the ramp's last one hold the end value exactly, whatever the rounding.
        if (remaining < n)
            SignalProcessing::fill(buffer + remaining, endValue, n - remaining);
        changed = true;
        remaining = remaining < n ? 0 : remaining - n;
        filled = false;
    }
    else if (!(filled && filledLength >= n))
    {
        SignalProcessing::fill(buffer, endValue, capacity);
        filled = true;
        filledLength = capacity;
        changed = true;
    }
    return buffer;
}

void ParameterRamper::setTarget(float value)
{
    target.store(value, std::memory_order_relaxed);
    changeCounter.fetch_add(1, std::memory_order_release);
    notifyOwner();
}

void ParameterRamper::notifyOwner()
{
    if (changeNotifier != nullptr)
        changeNotifier->fetch_add(1, std::memory_order_release);
}

bool ParameterRamper::prepare(unsigned long n)
{
    const int counter = changeCounter.load(std::memory_order_acquire);
    if (counter == lastSeenCounter)
        return false;
    lastSeenCounter = counter;
    // Read after the counter: a target stored later either shows up here already or comes with
    // a further increment that the next prepare sees.
    rampTo(target.load(std::memory_order_relaxed), n);
    return true;
}

ParameterValue::ParameterValue(bool ramped, bool roundToInt)
    : ramper(ramped ? new ParameterRamper() : nullptr), roundToInt(roundToInt)
{
}

ParameterValue::~ParameterValue()
{
    delete ramper;
}

void ParameterValue::setValue(float value, unsigned long)
{
    if (std::isnan(value))
        return;
    if (ramper == nullptr)
    {
        plainValue.store(value, std::memory_order_relaxed);
        return;
    }
    ramper->setTarget(roundToInt ? roundHalfAway(value) : value);
}

bool ParameterValue::prepare(unsigned long n)
{
    return ramper != nullptr && ramper->prepare(n);
}

float* ParameterValue::checkoutValue(unsigned long n, bool* changed)
{
    if (ramper == nullptr)
        return nullptr;
    bool localChanged = false;
    float* result = ramper->getAndStep(n, changed != nullptr ? *changed : localChanged);
    return result;
}

void ParameterValue::init()
{
    if (ramper == nullptr)
        return;
    ramper->lastSeenCounter = ramper->changeCounter.load(std::memory_order_acquire);
    ramper->endValue = ramper->target.load(std::memory_order_relaxed);
    ramper->step = 0.0f;
    ramper->remaining = 0;
    ramper->filled = false;
    ramper->notifyOwner();
}

void ParameterValue::reset()
{
    if (ramper == nullptr)
        return;
    const int previous = ramper->changeCounter.exchange(0, std::memory_order_acq_rel);
    // A target handed over since the last prepare must survive the reset: keep the pair unequal.
    ramper->lastSeenCounter = previous == ramper->lastSeenCounter ? 0 : -1;
    ramper->notifyOwner();
}

float ParameterValue::getDSPValue() const
{
    if (ramper != nullptr)
        return ramper->target.load(std::memory_order_relaxed);
    return plainValue.load(std::memory_order_relaxed);
}

float ParameterValue::getEndValue() const
{
    if (ramper != nullptr)
        return ramper->endValue;
    return plainValue.load(std::memory_order_relaxed);
}
