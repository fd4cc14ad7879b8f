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
    untilRateUpdate = 0;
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
            arp.gate = std::max(static_cast<double>(value) / 100.0, 0.01);
            break;
        case PlayModeCode:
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

    // The rates are read on a grid that runs on across calls, so a rate that moves (a ramp after a
    // preset load) times the steps alike however the host splits its blocks.
    uint64_t i = 0;
    while (i < n)
    {
        if (untilRateUpdate == 0)
        {
            readRates(i, syncRate, freeRate, swing, chance);
            untilRateUpdate = rateGrid;
        }
        applyTiming();
        const uint64_t length = std::min(n - i, untilRateUpdate);
        clock->process(triggerBuffer + i, static_cast<unsigned long>(length),
                       i == 0 ? static_cast<unsigned long>(offset) : 0ul, nullptr);
        if (isOn)
            arpeggiator->process(triggerBuffer, static_cast<unsigned long>(length), static_cast<unsigned long>(i),
                                 nullptr);
        untilRateUpdate -= length;
        i += length;
    }
}

void ArpStage::readRates(uint64_t i, const float* syncRate, const float* freeRate, const float* swing,
                         const float* chance)
{
    gridRate = 1.0;
    if (syncRate != nullptr)
    {
        if (std::isfinite(syncRate[i]) && syncRate[i] > 0.0f)
            lastUsableRate = syncRate[i];
        gridRate = lastUsableRate;
    }
    gridFreePeriod = 250.0f;
    if (freeRate != nullptr)
    {
        if (std::isfinite(freeRate[i]) && freeRate[i] > 0.0f)
            lastUsableFreePeriod = freeRate[i];
        gridFreePeriod = lastUsableFreePeriod;
    }
    if (chance != nullptr && std::isfinite(chance[i]))
        arpeggiator->chance = std::clamp(static_cast<double>(chance[i]), 0.0, 100.0);
    if (swing != nullptr && std::isfinite(swing[i]))
        clock->swing = (static_cast<double>(swing[i]) - 50.0) * 2.0 / 100.0;
}

void ArpStage::applyTiming()
{
    const double rate = gridRate;
    if (std::isfinite(tempo) && tempo > 0.0)
        lastUsableTempo = tempo;

    const double stepsPerBeat = (1.0 / rate) * 0.25;
    const auto msPerStep = static_cast<float>(rate * (60.0 / lastUsableTempo * 1000.0 * 4.0));
    float period = gridFreePeriod;

    bool sync = false;
    if (syncMode == SyncBeat)
    {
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
