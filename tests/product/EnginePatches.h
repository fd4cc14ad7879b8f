#pragma once

// Patches shared by the engine tests and benchmarks. `Engine` is anything with
// set(parameter index, interface value).

#include "KivoParameterList.h"
#include "ModulationDestinations.h"

#include <cstddef>
#include <utility>

namespace enginepatches
{
inline int destinationPosition(const char* name)
{
    return BaseDestinations::getInstance()->positionOf(name);
}

// Everything the engine can be asked to do at once: seven copies on both oscillators, FM to both,
// every member of oscillator 1 audible, double filter with drive, all ten routings, LFO and vibrato.
template <typename Engine>
void applyWorstCase(Engine& e)
{
    using K = KivoParameterList;
    e.set(K::UnisonVoiceCount, 7.0f);
    e.set(K::UnisonTarget, 0.0f);
    e.set(K::UnisonDetune, 60.0f);
    e.set(K::FmDestination, 0.0f);
    e.set(K::FmAmount, 40.0f);
    e.set(K::Osc1SquareGain, -6.0f);
    e.set(K::Osc1TriangleGain, -6.0f);
    e.set(K::Osc1SawtoothGain, -6.0f);
    e.set(K::Osc1NoiseGain, -20.0f);
    e.set(K::Osc2Gain, -6.0f);
    e.set(K::Osc2Waveform, 0.9f);
    e.set(K::FmWaveform, 0.5f);
    e.set(K::DoubleFilter, 1.0f);
    e.set(K::PreFilterDrive, 12.0f);
    e.set(K::VibratoAmount, 20.0f);
    e.set(K::LfoFreeRate, 3.0f);
    const std::pair<unsigned long, unsigned long> routes[] = {
        {K::ModWheelDestination1, K::ModWheelAmount1}, {K::ModWheelDestination2, K::ModWheelAmount2},
        {K::PressureDestination1, K::PressureAmount1}, {K::PressureDestination2, K::PressureAmount2},
        {K::SlideDestination1, K::SlideAmount1},       {K::SlideDestination2, K::SlideAmount2},
        {K::EnvelopeDestination1, K::EnvelopeAmount1}, {K::EnvelopeDestination2, K::EnvelopeAmount2},
        {K::LfoDestination1, K::LfoAmount1},           {K::LfoDestination2, K::LfoAmount2}};
    const char* targets[] = {"FilterCutoff", "Osc1PulseWidth", "Osc2Waveform", "FmAmount", "Volume",
                             "UnisonDetune",  "FilterCutoff",   "Osc1Octave",   "Pitch",    "FilterResonance"};
    for (std::size_t i = 0; i < 10; ++i)
    {
        e.set(routes[i].first, static_cast<float>(destinationPosition(targets[i])));
        e.set(routes[i].second, 20.0f);
    }
}
} // namespace enginepatches
