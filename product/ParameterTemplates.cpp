/*
 * Defines in one constructor the value ranges, units, curves and texts that parameters are built
 * from. The two text functions are handed to the stepped target templates, whose range of 0 to 2
 * matches their three entries. The destination templates point to the shared lists of
 * ModulationDestinations, so further instances reuse the lists the first one made.
 */
#include "ParameterTemplates.h"

#include <array>

#include "ModulationDestinations.h"

namespace
{
using VarnikDSP::SyncRate;

// Positions outside the list show the nearest end.
std::string entryAt(const std::array<std::string, 3>& texts, int position)
{
    // Clamping makes the index below valid for any int: -1 shows the first text and 5 the third.
    const int p = position < 0 ? 0 : (position > 2 ? 2 : position);
    return texts[static_cast<std::size_t>(p)];
}
} // namespace

std::string unisonTargetIndexToString(int position)
{
    // Built on the first call and kept; callers get a copy of the entry. A fourth text would need
    // a larger array, a new limit in entryAt and a wider range in the unisonTarget template.
    static const std::array<std::string, 3> texts{"Osc 1 & 2", "Osc 1", "Osc 2"};
    return entryAt(texts, position);
}

std::string fmDestinationIndexToString(int position)
{
    static const std::array<std::string, 3> texts{"Osc 1 & 2", "Osc 1", "Osc 2"};
    return entryAt(texts, position);
}

// C++ initialises members in the order the class declares them, not the order written here, so the
// creation order of the shared lists depends on the header. Each curve function is paired with its
// inverse, and the two must be changed together. The arpeggiator's 16 sync rates are reversed, so
// they run from 1/64 up to 4/1. The LFO's 21 keep the order given, from 128/1 down to 1/64, so the
// same position means different rates in the two lists.
ParameterTemplates::ParameterTemplates()
    : volume(-60.0f, 12.0f, UnitDecibels, 0, 1.0f, &powTwo, &invertPowTwo),
      vibratoSpeed(0.25f, 20.0f, UnitRate, 0, 1.0f, &powTwo, &invertPowTwo),
      unisonTarget(0.0f, 2.0f, UnitInteger, FlagStepped | FlagTextList, 1.0f, nullptr, nullptr,
                   &unisonTargetIndexToString),
      oscillatorGain(-90.0f, 0.0f, UnitDecibels, 0, 1.0f, &squareRoot, &invertSquareRoot),
      glide(0.0f, 4000.0f, UnitMilliseconds, 0, 1.0f, &powThree, &invertPowThree),
      octaveShift(-2.0f, 2.0f, UnitInteger),
      fineToUnit(-50.0f, 50.0f, UnitPercent, 0, 0.01f),
      drive(0.0f, 36.0f, UnitDecibels),
      filterType(0.0f, 3.0f, UnitInteger, FlagStepped),
      keyboardTracking(-100.0f, 100.0f, UnitPercent, 0, 0.008f),
      playMode(0.0f, 4.0f, UnitInteger, FlagStepped),
      // Given from the longest rate down and stored reversed, shortest first.
      arpeggiatorSyncRates({SyncRate{4, 1}, SyncRate{2, 1}, SyncRate{1, 1}, SyncRate{1, 2}, SyncRate{3, 8},
                            SyncRate{1, 3}, SyncRate{5, 16}, SyncRate{1, 4}, SyncRate{3, 16}, SyncRate{1, 6},
                            SyncRate{1, 8}, SyncRate{1, 12}, SyncRate{1, 16}, SyncRate{1, 24}, SyncRate{1, 32},
                            SyncRate{1, 64}},
                           SyncRateParameterTemplate::StoreValue, true, {FlagTextList}),
      arpeggiatorFreeRate(20.0f, 4000.0f, UnitMilliseconds, 0, 1.0f, &powThree, &invertPowThree),
      lfoSyncRates({SyncRate{128, 1}, SyncRate{64, 1}, SyncRate{32, 1}, SyncRate{16, 1}, SyncRate{8, 1},
                    SyncRate{4, 1}, SyncRate{2, 1}, SyncRate{1, 1}, SyncRate{1, 2}, SyncRate{3, 8}, SyncRate{1, 3},
                    SyncRate{5, 16}, SyncRate{1, 4}, SyncRate{3, 16}, SyncRate{1, 6}, SyncRate{1, 8},
                    SyncRate{1, 12}, SyncRate{1, 16}, SyncRate{1, 24}, SyncRate{1, 32}, SyncRate{1, 64}},
                   SyncRateParameterTemplate::StoreValue, false, {FlagTextList}),
      lfoFreeRate(0.015625f, 40.0f, UnitRate, 0, 1.0f, &powThree, &invertPowThree),
      // The shared lists are made in this order: envelope, LFO (base), controllers.
      envelopeDestinations(ModulationDestinations::getInstance(ModulatorEnvelope)),
      lfoDestinations(ModulationDestinations::getInstance(ModulatorLfo)),
      modulatorDestinations(ModulationDestinations::getInstance(ModulatorController)),
      repeat(1.0f, 8.0f, UnitInteger, FlagStepped),
      fmAmount(0.0f, 100.0f, UnitPercent, 0, 0.005f),
      fmDestination(0.0f, 2.0f, UnitInteger, FlagStepped | FlagTextList, 1.0f, nullptr, nullptr,
                    &fmDestinationIndexToString),
      oscPulseWidth(0.01f, 0.99f, UnitPlain)
{
}
