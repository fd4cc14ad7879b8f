/*
 * Turns parameter changes and per-call rate inputs into settings for the clock and the
 * arpeggiator, then runs both. In process the clock writes triggers into triggerBuffer and the
 * arpeggiator reads them from there. updateContext has to run before process, because applyTiming
 * uses the tempo and playing flag it stores. The rates of the last call are remembered, so that a
 * new rate can be told from a new tempo or mode.
 */
#include "ArpStage.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Stepped values arrive as floats; halves round away from zero, and values past int saturate.
int roundedInt(float value)
{
    const float r = std::round(value);
    // The limit is 2^31 - 128, the largest float below 2^31; casting 2^31 itself to int would be
    // undefined. NaN passes through clamp, so callers must exclude it.
    return static_cast<int>(std::clamp(r, -2147483520.0f, 2147483520.0f));
}
} // namespace

ArpStage::ArpStage(VarnikDSP::ArpeggiatorPlayModeList list)
    : arpeggiator(std::make_unique<VarnikDSP::Arpeggiator>(std::move(list)))
{
}

ArpStage::~ArpStage() = default;

void ArpStage::init(double sampleRate)
{
    SyncStage::init(sampleRate);
    arpeggiator->init(1, sampleRate);
    // The first process call after this has no earlier rate to compare with, so it does not ask
    // the clock to keep a step.
    timingKnown = false;
}

void ArpStage::updateContext(MusicalContextStruct context, TransportStateStruct transport)
{
    SyncStage::updateContext(context, transport);
    arpeggiator->updateContext(context, transport);
}

void ArpStage::updateParameter(uint64_t index, float value)
{
    const auto entry = parameterMap.find(index);
    if (entry == parameterMap.end() || !std::isfinite(value))
        return;

    auto& arp = *arpeggiator;
    const int r = roundedInt(value);

    switch (entry->second)
    {
        case SyncModeCode:
            syncMode = r;
            break;
        case GateCode:
            // Percent to fraction: 50 gives 0.5, while 0 or less gives 0.01, so the gate never
            // reaches zero.
            arp.gate = std::max(static_cast<double>(value) / 100.0, 0.01);
            break;
        case PlayModeCode:
            // The notes are recomputed only on a real change, so a host resending the same value
            // costs nothing. computeArpNotes takes no arguments, so the field is set first; the
            // cases below follow the same pattern.
            if (arp.playModeIndex != r)
            {
                arp.playModeIndex = r;
                arp.computeArpNotes();
            }
            break;
        case OctaveRangeCode:
            if (arp.octaveRange != r)
            {
                arp.octaveRange = r;
                arp.computeArpNotes();
            }
            break;
        case RepeatCode:
            arp.repeat = r;
            break;
        case ChordModeCode:
            if (arp.chordMode != (r != 0))
            {
                arp.chordMode = r != 0;
                arp.computeArpNotes();
            }
            break;
        case ForceReverseCode:
            if (arp.forceReverse != (r != 0))
            {
                arp.forceReverse = r != 0;
                arp.computeArpNotes();
            }
            break;
        case ForceThereAndBackCode:
            if (arp.forceThereAndBack != (r != 0))
            {
                arp.forceThereAndBack = r != 0;
                arp.computeArpNotes();
            }
            break;
        default:
            break;
    }
}

void ArpStage::process(uint64_t n, uint64_t offset, const float* syncRate, const float* freeRate, const float* swing,
                       const float* chance)
{
    // The trigger buffer holds bufferSize samples; nothing is written past it.
    n = std::min(n, bufferSize);

    readRates(syncRate, freeRate, swing, chance);
    // A new rate (not a new tempo or mode) keeps the step that is due under the old one.
    const bool onSyncRate = syncMode == SyncTempo || syncMode == SyncBeat;
    // Only the rate that the current mode uses counts: moving the free rate while synced is not a
    // change.
    const bool newRate = onSyncRate ? callRate != timedRate : callFreePeriod != timedFreePeriod;
    // Must come before applyTiming, while the clock still holds the old period.
    if (timingKnown && syncMode == timedSyncMode && newRate)
        clock->keepDueStep();
    timingKnown = true;
    timedSyncMode = syncMode;
    timedRate = callRate;
    timedFreePeriod = callFreePeriod;

    applyTiming();
    // The clock runs even when the stage is off, so its position keeps advancing until the
    // arpeggiator is switched on.
    clock->process(triggerBuffer, static_cast<unsigned long>(n), static_cast<unsigned long>(offset), nullptr);
    if (!isOn)
        return;
    // The notes of the step that ran through a rate change keep the gate of that step's own length, so
    // they end before the step that ends it.
    const auto changed = std::min<uint64_t>(clock->changedStepFrames, n);
    // With n = 512 and 200 changed frames, the first pass covers frames 0 to 199 with the fixed
    // length and the second covers the other 312 from 200. Resetting fixedStepLength to 0 keeps
    // that length out of the second pass.
    if (changed > 0)
    {
        arpeggiator->fixedStepLength = clock->changedStepLength;
        arpeggiator->process(triggerBuffer, static_cast<unsigned long>(changed), 0, nullptr);
        arpeggiator->fixedStepLength = 0;
    }
    if (changed < n)
        arpeggiator->process(triggerBuffer, static_cast<unsigned long>(n - changed), static_cast<unsigned long>(changed),
                             nullptr);
}

void ArpStage::readRates(const float* syncRate, const float* freeRate, const float* swing, const float* chance)
{
    // A null input means the default, a whole note or 250 ms, while an unusable value means the
    // last usable one. Chance and swing differ: null or non-finite input leaves the previous
    // setting.
    callRate = 1.0;
    if (syncRate != nullptr)
    {
        if (std::isfinite(syncRate[0]) && syncRate[0] > 0.0f)
            lastUsableRate = syncRate[0];
        callRate = lastUsableRate;
    }
    callFreePeriod = 250.0f;
    if (freeRate != nullptr)
    {
        if (std::isfinite(freeRate[0]) && freeRate[0] > 0.0f)
            lastUsableFreePeriod = freeRate[0];
        callFreePeriod = lastUsableFreePeriod;
    }
    if (chance != nullptr && std::isfinite(chance[0]))
        arpeggiator->chance = std::clamp(static_cast<double>(chance[0]), 0.0, 100.0);
    // 50 percent is no swing: 50 gives 0, 75 gives 0.5 and 100 gives 1.
    if (swing != nullptr && std::isfinite(swing[0]))
        clock->swing = (static_cast<double>(swing[0]) - 50.0) * 2.0 / 100.0;
}

void ArpStage::applyTiming()
{
    const double rate = callRate;
    if (std::isfinite(tempo) && tempo > 0.0)
        lastUsableTempo = tempo;

    // The rate is a fraction of a whole note and a beat is a quarter: 1/16 gives 4 steps per beat
    // and, at 120 bpm, 125 ms per step. readRates lets only positive rates through, so the
    // division holds.
    const double stepsPerBeat = (1.0 / rate) * 0.25;
    const auto msPerStep = static_cast<float>(rate * (60.0 / lastUsableTempo * 1000.0 * 4.0));
    float period = callFreePeriod;

    bool sync = false;
    if (syncMode == SyncBeat)
    {
        // With the host stopped there is no moving beat grid, so sync is off and the clock runs on
        // the tempo-derived period.
        sync = isPlaying;
        period = msPerStep;
    }
    else if (syncMode == SyncTempo)
    {
        period = msPerStep;
    }

    clock->sync = sync;
    clock->periodMs = period;
    clock->stepsPerBeat = stepsPerBeat;
    arpeggiator->tempoSynced = sync;
    arpeggiator->periodMs = period;
    arpeggiator->stepsPerBeat = stepsPerBeat;
}
