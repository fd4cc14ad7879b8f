#include "Clock.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
// Remainder and quotient that round toward minus infinity, so the grid continues below position 0.
// Far above the rounding of a song position (about 1e-12 ticks after hours), far below a sample.
constexpr double tickTolerance = 1.0e-6;

int64_t floorMod(int64_t a, int64_t b)
{
    const int64_t r = a % b;
    return r < 0 ? r + b : r;
}

int64_t floorDiv(int64_t a, int64_t b)
{
    return (a - floorMod(a, b)) / b;
}

// Timing values reach integers through here, so extreme tempos or positions saturate instead of
// overflowing the conversion.
int64_t toInt64(double value)
{
    constexpr double limit = 4611686018427387904.0; // 2^62
    if (!(value == value))
        return 0;
    return static_cast<int64_t>(std::clamp(value, -limit, limit));
}

uint64_t freshSeed()
{
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}
} // namespace

Clock::Clock() : random(engineSeed(freshSeed(), 1)) {}

void Clock::updateContext(MusicalContextStruct context, TransportStateStruct transport)
{
    if (!playing && transport.isPlaying)
        lastTick = -1;
    playing = transport.isPlaying;
    tempo = context.tempo;
    if (!playing)
        pendingTick = false;
    if (lastTick < 0 || !playing)
    {
        // No grid step runs on: nothing kept through a rate change either.
        lastStepTick = -1;
        changedStep = false;
        dueTick = -1;
    }
    // Without a usable tempo the host's position means nothing either: the clock counts on from its
    // own position at the last usable tempo.
    if (std::isfinite(context.ppqPosition) && std::isfinite(tempo) && tempo > 0.0)
        position = context.ppqPosition;
}

bool Clock::stepJustPassed() const
{
    return sync && playing && static_cast<double>(stepAge) <= catchWindowMs * 0.001 * sampleRate;
}

void Clock::keepDueStep()
{
    if (sync)
    {
        // Nothing runs before the first grid step of a running transport, and a step already begun
        // fires anyway.
        if (!playing || lastStepTick < 0 || pendingTick)
            return;
        changedStep = true;
        // A step on the last frame reached its grid point at the end of that frame, at the change:
        // the new rate takes over from it.
        if (stepAge <= 1)
            return;
        const int64_t perStep = ticksPerStep();
        const int64_t next = lastTick + 1 + floorMod(stepTick(perStep) - (lastTick + 1), perStep);
        dueTick = dueTick >= 0 ? std::min(dueTick, next) : next;
        return;
    }
    // A counter at 0 begins its step on the next sample it counts, whatever the length.
    if (counter == 0)
        return;
    const double end = freeStepEnd(usablePeriodMs() / 1000.0 * sampleRate);
    if (counter != 0)
        dueFreeEnd = end;
}

bool Clock::getSignal()
{
    const auto r = static_cast<double>(random.nextInt() % 1001u);
    return std::round(chance * 10.0) >= r;
}

void Clock::process(float* out, unsigned long n, unsigned long offset, const float* reset)
{
    std::fill(out, out + n, 0.0f);
    changedStepFrames = 0;
    if (sync)
        processSync(out, n, offset);
    else
        processFree(out, n, reset);
    if (caughtStep && n > 0)
    {
        caughtStep = false;
        if (out[0] == 0.0f)
            out[0] = getSignal() ? 1.0f : 0.0f;
    }
}

void Clock::processSync(float* out, unsigned long n, unsigned long offset)
{
    const double bpm = usableTempo();
    const double steps = usableStepsPerBeat();

    const double increment = bpm / 60.0 / sampleRate;
    // Each sample's position is worked out from the call's start rather than summed sample by
    // sample, and read with a small tolerance: a grid point that falls exactly on a sample boundary
    // lands on the same sample whatever the host's block size makes of the rounding.
    const double start = position + static_cast<double>(offset) * increment;
    position = start;

    const int64_t samplesPerBeat = toInt64(std::trunc(60.0 / bpm * sampleRate));
    // At least one sample and one tick per step, so the grid arithmetic never divides by zero.
    const int64_t samplesPerStep =
        std::max<int64_t>(1, toInt64(std::floor(static_cast<double>(samplesPerBeat) / steps)));
    const int64_t perStep = ticksPerStep();
    const int64_t base = toInt64(std::trunc(position * static_cast<double>(samplesPerBeat)));
    const int64_t gridTick = stepTick(perStep);
    const double swingEnd = 0.95 * static_cast<double>(samplesPerStep);
    const auto ticks = static_cast<double>(ticksPerQuarter);

    // A free step kept through a rate change does not outlast the switch to the grid.
    dueFreeEnd = -1.0;
    if (changedStep)
    {
        // The running step ends at the step kept or at the new grid's next step, whichever comes first.
        const int64_t nextOnGrid = lastTick + 1 + floorMod(gridTick - (lastTick + 1), perStep);
        if (dueTick >= 0 && nextOnGrid < dueTick)
            dueTick = -1;
        const int64_t next = dueTick >= 0 ? dueTick : nextOnGrid;
        const double quarters = static_cast<double>(next - lastStepTick) / ticks;
        changedStepLength =
            static_cast<uint64_t>(std::max<int64_t>(1, toInt64(std::floor(quarters * 60.0 / bpm * sampleRate))));
        changedStepFrames = n;
    }

    // The sample within the step counts up and wraps, rather than being divided out every sample.
    int64_t sampleInStep = floorMod(base, samplesPerStep);
    for (unsigned long i = 0; i < n; ++i, sampleInStep = sampleInStep + 1 == samplesPerStep ? 0 : sampleInStep + 1)
    {
        // The position moves before the tick is read: a step lands on the sample whose end reaches it.
        position = start + static_cast<double>(i + 1) * increment;
        const int64_t tick = toInt64(std::floor(ticks * position + tickTolerance));

        if (tick != lastTick)
        {
            bool due = floorMod(tick, perStep) == gridTick;
            if (tick < lastTick && changedStep)
            {
                // The host jumped back: the step that ran through the change is gone.
                changedStep = false;
                changedStepFrames = i;
                dueTick = -1;
            }
            // The step of the grid before a rate change, reached (or jumped over).
            if (dueTick >= 0 && tick >= dueTick)
            {
                due = due || tick == dueTick;
                dueTick = -1;
            }
            if (due)
            {
                pendingTick = true;
                lastStepTick = tick;
                if (changedStep)
                    changedStepFrames = i;
                changedStep = false;
                dueTick = -1;
            }
            lastTick = tick;
        }

        if (!pendingTick)
            continue;

        const int64_t step = floorDiv(tick, perStep);
        if (step > 0 && step % 2 == 1 && swing > 0.0)
        {
            const int64_t swingStart = toInt64(std::floor(swing * static_cast<double>(samplesPerStep)));
            const bool inSwingWindow =
                sampleInStep >= swingStart && static_cast<double>(sampleInStep) < swingEnd;
            if (!inSwingWindow)
                continue;
        }

        pendingTick = false;
        out[i] = playing && getSignal() ? 1.0f : 0.0f;
        stepAge = -static_cast<int64_t>(i);
    }
    position = start + static_cast<double>(n) * increment;
    stepAge = std::min<int64_t>(stepAge + static_cast<int64_t>(n), INT64_MAX / 2);
}

void Clock::processFree(float* out, unsigned long n, const float* reset)
{
    const double length = usablePeriodMs() / 1000.0 * sampleRate;
    // A grid step kept through a rate change does not outlast the switch to free running.
    changedStep = false;
    dueTick = -1;
    double end = freeStepEnd(length);
    if (dueFreeEnd >= 0.0)
    {
        changedStepFrames = n;
        changedStepLength = static_cast<uint64_t>(std::max(1.0, dueFreeEnd));
    }

    if (reset != nullptr)
    {
        for (unsigned long i = 0; i < n; ++i)
        {
            bool fire = counter == 0;
            if (reset[i] > 0.0f)
            {
                counter = 0;
                fire = true;
            }
            if (fire)
            {
                out[i] = getSignal() ? 1.0f : 0.0f;
                if (dueFreeEnd >= 0.0)
                    changedStepFrames = i;
                dueFreeEnd = -1.0;
                end = freeStepEnd(length);
            }
            advanceFree(end);
        }
        return;
    }

    // Without a reset input nothing happens between steps but counting: jump from step to step.
    unsigned long i = 0;
    while (i < n)
    {
        if (counter == 0)
        {
            out[i] = getSignal() ? 1.0f : 0.0f;
            if (dueFreeEnd >= 0.0)
                changedStepFrames = i;
            dueFreeEnd = -1.0;
            end = freeStepEnd(length);
        }

        // The step ends at the sample where the counter, once incremented, reaches its end.
        const double samplesToEnd = end - static_cast<double>(counter) - 1.0; // samples before that one
        const auto left = static_cast<double>(n - i);
        if (!(samplesToEnd < left))
        {
            // No step ends within the call (also a step length that is not a number).
            counter += static_cast<int64_t>(n - i);
            return;
        }
        const auto skipped = samplesToEnd > 0.0 ? static_cast<unsigned long>(samplesToEnd) : 0ul;
        counter += static_cast<int64_t>(skipped);
        i += skipped;
        // Sample i ends the step.
        advanceFree(end);
        ++i;
    }
}

void Clock::advanceFree(double end)
{
    // At 0 the next sample begins a step, which works out its own end.
    ++counter;
    if (static_cast<double>(counter) >= end)
    {
        counter = 0;
        swingPhase = !swingPhase;
    }
}

double Clock::freeStepEnd(double length)
{
    const double s = swingPhase ? -swing : swing;
    const double end = std::trunc((1.0 + s) * length);
    if (dueFreeEnd < 0.0)
        return end;
    // A step kept through a rate change. The new length brings it forward while its end is not yet
    // past, never back; an end on this very sample begins the step now.
    const auto now = static_cast<double>(counter);
    if (!(end >= now && end < dueFreeEnd))
        return dueFreeEnd;
    dueFreeEnd = -1.0;
    if (end > now)
        return end;
    counter = 0;
    swingPhase = !swingPhase;
    return freeStepEnd(length);
}

int64_t Clock::ticksPerStep()
{
    return std::max<int64_t>(1, toInt64(std::round(static_cast<double>(ticksPerQuarter) / usableStepsPerBeat())));
}

int64_t Clock::stepTick(int64_t perStep) const
{
    return floorMod(tickOffset + perStep, perStep);
}

double Clock::usableTempo()
{
    if (std::isfinite(tempo) && tempo > 0.0)
        lastUsableTempo = tempo;
    return lastUsableTempo;
}

double Clock::usableStepsPerBeat()
{
    if (std::isfinite(stepsPerBeat) && stepsPerBeat > 0.0)
        lastUsableStepsPerBeat = stepsPerBeat;
    return lastUsableStepsPerBeat;
}

double Clock::usablePeriodMs()
{
    if (std::isfinite(periodMs) && periodMs > 0.0f)
        lastUsablePeriodMs = periodMs;
    return lastUsablePeriodMs;
}
