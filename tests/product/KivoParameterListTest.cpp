/*
 * Checks the parameter list of the product against a hand-written copy of its parameter table. The
 * first test walks the table and compares each row with the object at the same index, and with the
 * place that object takes in the engine's own ordering. The later tests look at what the stored
 * fields produce: display texts, text lookups, host and engine conversions, randomizing rules, and
 * the binding of modulation destinations to parameters. Each test gets a fresh list from the
 * fixture, but the destination lists and the static ratio factor are shared across tests. Adding,
 * moving or removing a parameter therefore means changing the table, the literal counts and
 * several of the literal positions together.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KivoParameterList.h"
#include "ModulationDestinations.h"
#include "ParameterTemplates.h"
#include "Parameters/ParameterBufferList.h"

namespace
{
using VarnikDSP::SyncRate;

// Only SyncRates and Interface change what is checked: SyncRates expects a SyncRateParameter, and
// Interface expects a ParameterUI that has no engine counterpart. Explicit and Template rows go
// through identical checks.
enum class Built
{
    Explicit,
    Template,
    SyncRates,
    Interface
};

// Names the pair of conversion functions a parameter must carry; fromOf and toOf turn it into the
// two function pointers. Linear stands for no functions at all, so both pointers are expected to
// be null.
enum class Pair
{
    Linear,
    Square,
    SquareRoot,
    Cubic,
    Musical
};

// Tells where a parameter's texts come from. UnisonTarget and FmDestination expect a text
// function, Kind1, Kind2 and Base expect a shared destination list, and the two rate values expect
// a table of sync rates. The test demands that the sources not named by a row are empty or null.
enum class Texts
{
    None,
    UnisonTarget,
    FmDestination,
    Kind1,
    Kind2,
    Base,
    ArpRates,
    LfoRates
};

// One expected parameter. The rows are filled by position, so a new or moved field has to be
// changed in all of them. For interface rows only index, name and feedback are compared, and the
// zeros in the other fields are fillers.
struct Row
{
    // Position in list.items, which must also equal the index stored in the item itself.
    unsigned long index;
    const char* name;
    // Position in list.dspParameters, 0 to 74. It differs from the index wherever the engine order
    // departs from the table order: row 58 sits at engine position 10.
    int dspOrder; // -1: interface-only
    Built built;
    float minimum;
    float maximum;
    // Given in the parameter's own unit and compared as stored, even outside the range:
    // ArpeggiatorRepeat has default 0 with a minimum of 1.
    float defaultValue;
    ParameterUnit unit;
    int flags;
    float ratio;
    Pair pair;
    Texts texts;
    // Compared for interface rows too. Peak and LfoMeter carry a 1 here but are not engine
    // parameters, so they do not count towards the 24 expected further down.
    int feedback;
};

// Short names that keep each table row on one line. The flags are combined with | and compared as
// a whole, so an extra flag on a parameter fails its row just as a lacking one does.
constexpr int S = FlagStepped;
constexpr int D = FlagDestinationList;
constexpr int T = FlagTextList;
constexpr int R = FlagRawFeedback;
constexpr Built E = Built::Explicit;
constexpr Built Tp = Built::Template;
constexpr Built Sr = Built::SyncRates;
constexpr Built Ui = Built::Interface;

// The product's parameter table, row by row.
const Row kRows[] = {
    {0, "Volume", 0, Tp, -60, 12, -6, UnitDecibels, 0, 1, Pair::Square, Texts::None, 1},
    {1, "Peak", -1, Ui, 0, 0, 0, UnitPlain, 0, 0, Pair::Linear, Texts::None, 1},
    {2, "PitchBendRange", 1, E, 1, 12, 2, UnitInteger, S, 1, Pair::Linear, Texts::None, 0},
    {3, "MasterDetune", 2, Tp, -50, 50, 0, UnitPercent, 0, 0.01f, Pair::Linear, Texts::None, 0},
    {4, "Glide", 3, Tp, 0, 4000, 0, UnitMilliseconds, 0, 1, Pair::Cubic, Texts::None, 0},
    {5, "Retrigger", 4, Tp, 0, 1, 0, UnitOnOff, S, 1, Pair::Linear, Texts::None, 0},
    {6, "VibratoSpeed", 5, Tp, 0.25f, 20, 8, UnitRate, 0, 1, Pair::Square, Texts::None, 0},
    {7, "VibratoAmount", 6, Tp, 0, 100, 0, UnitPercent, 0, 0.01f, Pair::Linear, Texts::None, 1},
    {8, "UnisonVoiceCount", 7, E, 1, 7, 1, UnitInteger, S, 1, Pair::Linear, Texts::None, 0},
    {9, "UnisonDetune", 8, Tp, 0, 100, 20, UnitPercent, 0, 0.01f, Pair::Linear, Texts::None, 1},
    {10, "UnisonTarget", 9, Tp, 0, 2, 0, UnitInteger, S | T, 1, Pair::Linear, Texts::UnisonTarget, 0},
    {11, "ModWheelDestination1", 13, Tp, 0, 25, 3, UnitInteger, S | D, 1, Pair::Linear, Texts::Kind2, 0},
    {12, "ModWheelAmount1", 12, Tp, -100, 100, 100, UnitPercent, 0, 1, Pair::Linear, Texts::None, 0},
    {13, "ModWheelDestination2", 15, Tp, 0, 25, 0, UnitInteger, S | D, 1, Pair::Linear, Texts::Kind2, 0},
    {14, "ModWheelAmount2", 14, Tp, -100, 100, 0, UnitPercent, 0, 1, Pair::Linear, Texts::None, 0},
    {15, "PressureDestination1", 17, Tp, 0, 25, 0, UnitInteger, S | D, 1, Pair::Linear, Texts::Kind2, 0},
    {16, "PressureAmount1", 16, Tp, -100, 100, 0, UnitPercent, 0, 1, Pair::Linear, Texts::None, 0},
    {17, "PressureDestination2", 19, Tp, 0, 25, 0, UnitInteger, S | D, 1, Pair::Linear, Texts::Kind2, 0},
    {18, "PressureAmount2", 18, Tp, -100, 100, 0, UnitPercent, 0, 1, Pair::Linear, Texts::None, 0},
    {19, "SlideDestination1", 21, Tp, 0, 25, 0, UnitInteger, S | D, 1, Pair::Linear, Texts::Kind2, 0},
    {20, "SlideAmount1", 20, Tp, -100, 100, 0, UnitPercent, 0, 1, Pair::Linear, Texts::None, 0},
    {21, "SlideDestination2", 23, Tp, 0, 25, 0, UnitInteger, S | D, 1, Pair::Linear, Texts::Kind2, 0},
    {22, "SlideAmount2", 22, Tp, -100, 100, 0, UnitPercent, 0, 1, Pair::Linear, Texts::None, 0},
    {23, "ArpeggiatorState", 24, Tp, 0, 1, 0, UnitOnOff, S, 1, Pair::Linear, Texts::None, 0},
    {24, "ArpeggiatorSyncMode", 26, E, 0, 2, 0, UnitInteger, S, 1, Pair::Linear, Texts::None, 0},
    {25, "ArpeggiatorSyncRate", 28, Sr, 0, 15, 3, UnitInteger, T, 1, Pair::Linear, Texts::ArpRates, 0},
    {26, "ArpeggiatorFreeRate", 27, Tp, 20, 4000, 250, UnitMilliseconds, 0, 1, Pair::Cubic, Texts::None, 0},
    {27, "ArpeggiatorPlayMode", 25, Tp, 0, 4, 0, UnitInteger, S, 1, Pair::Linear, Texts::None, 0},
    {28, "ArpeggiatorGate", 29, Tp, 0, 100, 50, UnitPercent, S, 1, Pair::Linear, Texts::None, 0},
    {29, "ArpeggiatorOctaveRange", 30, E, 0, 5, 0, UnitInteger, S, 1, Pair::Linear, Texts::None, 0},
    {30, "ArpeggiatorRepeat", 31, Tp, 1, 8, 0, UnitInteger, S, 1, Pair::Linear, Texts::None, 0},
    {31, "Osc1SquareGain", 32, Tp, -90, 0, -5, UnitDecibels, 0, 1, Pair::SquareRoot, Texts::None, 1},
    {32, "Osc1TriangleGain", 33, Tp, -90, 0, -90, UnitDecibels, 0, 1, Pair::SquareRoot, Texts::None, 1},
    {33, "Osc1SawtoothGain", 34, Tp, -90, 0, -90, UnitDecibels, 0, 1, Pair::SquareRoot, Texts::None, 1},
    {34, "Osc1NoiseGain", 35, Tp, -90, 0, -90, UnitDecibels, 0, 1, Pair::SquareRoot, Texts::None, 1},
    {35, "Osc1Octave", 36, Tp, -2, 2, 0, UnitInteger, 0, 1, Pair::Linear, Texts::None, 1},
    {36, "Osc1Fine", 37, Tp, -50, 50, 0, UnitPercent, 0, 0.01f, Pair::Linear, Texts::None, 1},
    {37, "Osc1PulseWidth", 38, Tp, 0.01f, 0.99f, 0.5f, UnitPlain, 0, 1, Pair::Linear, Texts::None, 1},
    {38, "Osc2Waveform", 39, Tp, 0, 1, 0, UnitPlain, 0, 1, Pair::Linear, Texts::None, 1},
    {39, "Osc2Octave", 40, Tp, -2, 2, 0, UnitInteger, 0, 1, Pair::Linear, Texts::None, 1},
    {40, "Osc2Fine", 41, Tp, -50, 50, 0, UnitPercent, 0, 0.01f, Pair::Linear, Texts::None, 1},
    {41, "Osc2Gain", 42, Tp, -90, 0, -90, UnitDecibels, 0, 1, Pair::SquareRoot, Texts::None, 1},
    {42, "FmWaveform", 43, Tp, 0, 1, 0, UnitPlain, 0, 1, Pair::Linear, Texts::None, 1},
    {43, "FmOctave", 44, Tp, -2, 2, -1, UnitInteger, 0, 1, Pair::Linear, Texts::None, 1},
    {44, "FmDestination", 45, Tp, 0, 2, 0, UnitInteger, S | T, 1, Pair::Linear, Texts::FmDestination, 0},
    {45, "FmAmount", 46, Tp, 0, 100, 0, UnitPercent, 0, 0.005f, Pair::Linear, Texts::None, 1},
    {46, "AmpAttack", 47, Tp, 0, 16000, 4, UnitMilliseconds, 0, 1, Pair::Cubic, Texts::None, 0},
    {47, "AmpDecay", 48, Tp, 0, 16000, 100, UnitMilliseconds, 0, 1, Pair::Cubic, Texts::None, 0},
    {48, "AmpSustain", 49, Tp, 0, 1, 0.85f, UnitPlain, 0, 1, Pair::Linear, Texts::None, 0},
    {49, "AmpRelease", 50, Tp, 0, 16000, 500, UnitMilliseconds, 0, 1, Pair::Cubic, Texts::None, 0},
    {50, "EnvelopeAttack", 51, Tp, 0, 16000, 4, UnitMilliseconds, 0, 1, Pair::Cubic, Texts::None, 0},
    {51, "EnvelopeDecay", 52, Tp, 0, 16000, 100, UnitMilliseconds, 0, 1, Pair::Cubic, Texts::None, 0},
    {52, "EnvelopeSustain", 53, Tp, 0, 1, 0.85f, UnitPlain, 0, 1, Pair::Linear, Texts::None, 0},
    {53, "EnvelopeRelease", 54, Tp, 0, 16000, 500, UnitMilliseconds, 0, 1, Pair::Cubic, Texts::None, 0},
    {54, "EnvelopeDestination1", 55, Tp, 0, 25, 20, UnitInteger, S | D, 1, Pair::Linear, Texts::Kind1, 0},
    {55, "EnvelopeAmount1", 56, Tp, -100, 100, 0, UnitPercent, 0, 1, Pair::Linear, Texts::None, 0},
    {56, "EnvelopeDestination2", 57, Tp, 0, 25, 0, UnitInteger, S | D, 1, Pair::Linear, Texts::Kind1, 0},
    {57, "EnvelopeAmount2", 58, Tp, -100, 100, 0, UnitPercent, 0, 1, Pair::Linear, Texts::None, 0},
    {58, "VelocityEnvelopeLevel", 10, Tp, 0, 100, 20, UnitPercent, S, 1, Pair::Linear, Texts::None, 0},
    {59, "VelocityAmpLevel", 11, Tp, 0, 100, 0, UnitPercent, S, 1, Pair::Linear, Texts::None, 0},
    {60, "FilterState", 59, Tp, 0, 1, 1, UnitOnOff, S, 1, Pair::Linear, Texts::None, 0},
    {61, "PreFilterDrive", 60, Tp, 0, 36, 0, UnitDecibels, 0, 1, Pair::Linear, Texts::None, 1},
    {62, "FilterType", 61, Tp, 0, 3, 0, UnitInteger, S, 1, Pair::Linear, Texts::None, 0},
    {63, "FilterCutoff", 62, Tp, 20, 20000, 6000, UnitHertz, R, 1, Pair::Musical, Texts::None, 1},
    {64, "FilterResonance", 63, Tp, -24, 24, -6, UnitDecibels, R, 1, Pair::Linear, Texts::None, 1},
    {65, "FilterKeyboard", 64, Tp, -100, 100, 0, UnitPercent, 0, 0.008f, Pair::Linear, Texts::None, 0},
    {66, "DoubleFilter", 65, Tp, 0, 1, 0, UnitOnOff, S, 1, Pair::Linear, Texts::None, 0},
    {67, "LfoSyncMode", 66, E, 0, 2, 0, UnitInteger, S, 1, Pair::Linear, Texts::None, 0},
    {68, "LfoSyncRate", 67, Sr, 0, 20, 8, UnitInteger, T, 1, Pair::Linear, Texts::LfoRates, 1},
    {69, "LfoFreeRate", 68, Tp, 0.015625f, 40, 1, UnitRate, 0, 1, Pair::Cubic, Texts::None, 1},
    {70, "LfoWaveform", 69, E, 0, 5, 0, UnitInteger, S, 1, Pair::Linear, Texts::None, 0},
    {71, "LfoSyncOffset", 70, Tp, 0, 100, 0, UnitPercent, 0, 1, Pair::Linear, Texts::None, 0},
    {72, "LfoMeter", -1, Ui, 0, 0, 0, UnitPlain, 0, 0, Pair::Linear, Texts::None, 1},
    {73, "LfoDestination1", 71, Tp, 0, 21, 0, UnitInteger, S | D, 1, Pair::Linear, Texts::Base, 0},
    {74, "LfoAmount1", 72, Tp, -100, 100, 0, UnitPercent, 0, 1, Pair::Linear, Texts::None, 1},
    {75, "LfoDestination2", 73, Tp, 0, 21, 0, UnitInteger, S | D, 1, Pair::Linear, Texts::Base, 0},
    {76, "LfoAmount2", 74, Tp, -100, 100, 0, UnitPercent, 0, 1, Pair::Linear, Texts::None, 1},
};

// Shortest to longest. The position in this table is the parameter's value: the default 3 selects
// 1/16, and the 16 entries match the maximum of 15.
const std::vector<SyncRate> kArpeggiatorRates{{1, 64}, {1, 32}, {1, 24}, {1, 16}, {1, 12}, {1, 8},
                                              {1, 6},  {3, 16}, {1, 4},  {5, 16}, {1, 3},  {3, 8},
                                              {1, 2},  {1, 1},  {2, 1},  {4, 1}};
// Longest to shortest, the reverse direction of the arpeggiator table. The default 8 selects 1/2,
// and the 21 entries match the maximum of 20. Reordering entries would change the meaning of the
// default and of the positions tested below.
const std::vector<SyncRate> kLfoRates{{128, 1}, {64, 1}, {32, 1}, {16, 1}, {8, 1},  {4, 1}, {2, 1},
                                      {1, 1},   {1, 2},  {3, 8},  {1, 3},  {5, 16}, {1, 4}, {3, 16},
                                      {1, 6},   {1, 8},  {1, 12}, {1, 16}, {1, 24}, {1, 32}, {1, 64}};

// Expected function from the normalised 0..1 range to the parameter's range. Linear leaves the
// switch and yields null.
ConversionFunction fromOf(Pair p)
{
    switch (p)
    {
        case Pair::Square: return GenericTemplates::powTwo;
        case Pair::SquareRoot: return GenericTemplates::squareRoot;
        case Pair::Cubic: return GenericTemplates::powThree;
        case Pair::Musical: return GenericTemplates::ratioToFrequencies;
        case Pair::Linear: break;
    }
    return nullptr;
}

// Expected inverse of the function given by fromOf. The two switches must stay in step, or a row
// would ask for functions that do not undo each other.
ConversionFunction toOf(Pair p)
{
    switch (p)
    {
        case Pair::Square: return GenericTemplates::invertPowTwo;
        case Pair::SquareRoot: return GenericTemplates::invertSquareRoot;
        case Pair::Cubic: return GenericTemplates::invertPowThree;
        case Pair::Musical: return GenericTemplates::frequenciesToRatio;
        case Pair::Linear: break;
    }
    return nullptr;
}

// GoogleTest constructs a new fixture object for each test, so no test sees changes another one
// made to its list.
class KivoParameterListTest : public ::testing::Test
{
protected:
    KivoParameterList list;
};

TEST_F(KivoParameterListTest, EveryRowMatchesTheTable)
{
    // The three sizes are asserted before the loop because it indexes both vectors with numbers
    // from the table. 77 rows less the 2 interface rows, Peak and LfoMeter, give 75 engine
    // parameters.
    ASSERT_EQ(std::size(kRows), 77u);
    ASSERT_EQ(list.items.size(), 77u);
    ASSERT_EQ(list.dspParameters.size(), 75u);

    for (const Row& row : kRows)
    {
        // The checks below are the same for all rows, so the row's name is added to each failure
        // message to show which parameter is meant.
        SCOPED_TRACE(row.name);
        ParameterBase* item = list.items[row.index];
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->index, static_cast<int>(row.index));
        EXPECT_EQ(item->name, row.name);
        EXPECT_EQ(item->feedbackCount, row.feedback);

        // An interface item sits in list.items but must yield null from getDSPParameter. Leaving
        // the loop body here also keeps its dspOrder of -1 away from the cast to an unsigned index
        // below.
        if (row.built == Built::Interface)
        {
            EXPECT_NE(dynamic_cast<ParameterUI*>(item), nullptr);
            EXPECT_EQ(list.getDSPParameter(static_cast<int>(row.index)), nullptr);
            continue;
        }

        Parameter* p = list.getDSPParameter(static_cast<int>(row.index));
        ASSERT_NE(p, nullptr);
        ASSERT_LT(row.dspOrder, 75);
        // Compares pointers: the engine order must refer to the very object found by index, not to
        // an equal copy.
        EXPECT_EQ(list.dspParameters[static_cast<std::size_t>(row.dspOrder)], p);
        EXPECT_FLOAT_EQ(p->minimum, row.minimum);
        EXPECT_FLOAT_EQ(p->maximum, row.maximum);
        EXPECT_FLOAT_EQ(p->defaultValue, row.defaultValue);
        EXPECT_EQ(p->unit, row.unit);
        EXPECT_EQ(p->flags, row.flags);
        EXPECT_FLOAT_EQ(p->ratio, row.ratio);
        EXPECT_EQ(p->fromNormalised, fromOf(row.pair));
        EXPECT_EQ(p->toNormalised, toOf(row.pair));

        // Stepped parameters have no ramper; integer parameters without a table round.
        EXPECT_EQ(p->value->ramper == nullptr, (row.flags & S) != 0);
        // LfoSyncRate shows both rules at once: its unit is UnitInteger, but its table of 21
        // values means it must not round, and without FlagStepped it still has a ramper.
        // Osc1Octave has neither flag nor table, so it has a ramper and rounds.
        EXPECT_EQ(p->value->roundToInt, row.unit == UnitInteger && p->valueTable.empty());

        auto* syncRates = dynamic_cast<SyncRateParameter*>(p);
        EXPECT_EQ(syncRates != nullptr, row.built == Built::SyncRates);

        // Only these two parameters format through a function. Their valueNames must stay empty,
        // although they carry FlagTextList.
        const TextFunction expectedFunction = row.texts == Texts::UnisonTarget    ? &unisonTargetIndexToString
                                              : row.texts == Texts::FmDestination ? &fmDestinationIndexToString
                                                                                  : nullptr;
        EXPECT_EQ(p->textFunction, expectedFunction);

        // The comparison below is by address, so it relies on getInstance returning the same list
        // for the same modulator kind on each call. It stays null for rows that are not
        // destination selectors.
        ModulationDestinationGroup* expectedList = nullptr;
        if (row.texts == Texts::Kind1)
            expectedList = ModulationDestinations::getInstance(ModulatorEnvelope);
        else if (row.texts == Texts::Kind2)
            expectedList = ModulationDestinations::getInstance(ModulatorController);
        else if (row.texts == Texts::Base)
            expectedList = ModulationDestinations::getInstance(ModulatorLfo);
        EXPECT_EQ(p->destinations, expectedList);

        if (expectedList != nullptr)
        {
            // The names must match the shared list in order as well as in content, since the
            // position of a name is the value the parameter stores. The size is asserted first so
            // that the loop cannot index past the end of the entries.
            ASSERT_EQ(p->valueNames.size(), expectedList->entries.size());
            for (std::size_t i = 0; i < p->valueNames.size(); ++i)
                EXPECT_EQ(p->valueNames[i], expectedList->entries[i].name);
        }
        else
        {
            EXPECT_TRUE(p->valueNames.empty());
        }

        if (row.texts == Texts::ArpRates || row.texts == Texts::LfoRates)
        {
            ASSERT_NE(syncRates, nullptr);
            // The rates are compared twice: as fractions, and as the numbers in valueTable. Exact
            // equality works for the numbers because both sides come from the same fractions, such
            // as 3/16 giving 0.1875.
            const std::vector<SyncRate>& rates = row.texts == Texts::ArpRates ? kArpeggiatorRates : kLfoRates;
            EXPECT_EQ(syncRates->rates, rates);
            ASSERT_EQ(p->valueTable.size(), rates.size());
            for (std::size_t i = 0; i < rates.size(); ++i)
                EXPECT_EQ(p->valueTable[i], rates[i].getValue()) << "position " << i;
        }
        else
        {
            EXPECT_TRUE(p->valueTable.empty());
        }
    }
}

// Names serve as lookup keys, both in getParameter and when destination names are matched to
// parameters. With a duplicate, one of the two items could not be reached by name, so the set
// insertion must succeed for each name and the lookup must return the same object.
TEST_F(KivoParameterListTest, NamesAreUniqueAndHostSafe)
{
    std::set<std::string> names;
    for (ParameterBase* item : list.items)
    {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->name.find(':'), std::string::npos) << item->name;
        EXPECT_TRUE(names.insert(item->name).second) << item->name;
        EXPECT_EQ(list.getParameter(item->name), item);
    }
}

TEST_F(KivoParameterListTest, DSPListBeginsWithTheHostOrder)
{
    // Indices in engine order. Index 1 is left out because Peak is an interface item, the velocity
    // levels 58 and 59 come right after UnisonTarget, and the mod wheel amount (12) precedes its
    // destination (11).
    const int expected[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 58, 59, 12, 11};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(list.dspParameters[i]->index, expected[i]) << "DSP position " << i;
    EXPECT_EQ(list.dspParameters[10]->name, "VelocityEnvelopeLevel");
    EXPECT_EQ(list.getDSPParameter(1), nullptr);
    EXPECT_EQ(list.getDSPParameter(72), nullptr);
}

TEST_F(KivoParameterListTest, DisplayTextsOfTheDefaults)
{
    const std::pair<unsigned long, const char*> cases[] = {
        {KivoParameterList::Volume, "-6dB"},
        {KivoParameterList::VibratoSpeed, "125ms"},
        {KivoParameterList::Glide, "0ms"},
        {KivoParameterList::UnisonTarget, "Osc 1 & 2"},
        {KivoParameterList::ModWheelDestination1, "VibratoAmount"},
        {KivoParameterList::ArpeggiatorSyncRate, "1/16"},
        {KivoParameterList::ArpeggiatorFreeRate, "250ms"},
        {KivoParameterList::Osc1PulseWidth, ".50"},
        {KivoParameterList::AmpAttack, "4ms"},
        {KivoParameterList::AmpSustain, "0.9"},
        {KivoParameterList::FilterCutoff, "6000Hz"},
        {KivoParameterList::FilterResonance, "-6dB"},
        {KivoParameterList::FilterState, "On"},
        {KivoParameterList::LfoSyncRate, "1/2"},
        {KivoParameterList::LfoFreeRate, "1.0s"},
        {KivoParameterList::EnvelopeDestination1, "FilterCutoff"},
        {KivoParameterList::FmDestination, "Osc 1 & 2"},
        {KivoParameterList::Osc1SquareGain, "-5dB"},
        {KivoParameterList::MasterDetune, "0%"},
        {KivoParameterList::FmOctave, "-1"},
        {KivoParameterList::LfoDestination1, "None"},
    };
    for (const auto& [index, text] : cases)
    {
        const Parameter* p = list.getDSPParameter(static_cast<int>(index));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->stringFromValue(p->defaultValue), text) << p->name;
    }
}

TEST_F(KivoParameterListTest, ListTextsAtOtherPositions)
{
    // Values of one or more whole bars read as bars, with the singular for exactly one, and
    // shorter ones as fractions. Position 7 is 1/1 and so reads 1bar.
    const Parameter* lfoRate = list.getDSPParameter(KivoParameterList::LfoSyncRate);
    EXPECT_EQ(lfoRate->stringFromValue(0), "128bars");
    EXPECT_EQ(lfoRate->stringFromValue(6), "2bars");
    EXPECT_EQ(lfoRate->stringFromValue(7), "1bar");
    EXPECT_EQ(lfoRate->stringFromValue(20), "1/64");
    EXPECT_EQ(lfoRate->stringToIntValue("1bar"), 7.0f);

    const Parameter* arpRate = list.getDSPParameter(KivoParameterList::ArpeggiatorSyncRate);
    EXPECT_EQ(arpRate->stringFromValue(0), "1/64");
    EXPECT_EQ(arpRate->stringFromValue(7), "3/16");
    EXPECT_EQ(arpRate->stringFromValue(15), "4bars");
    EXPECT_EQ(arpRate->stringToIntValue("1/3"), 10.0f);
    EXPECT_EQ(arpRate->stringToIntValue("1/16"), 3.0f);
    // A text that is not in the list gives 0, which is also the position of the first entry, here
    // 1/64. A caller cannot tell the two cases apart from the result.
    EXPECT_EQ(arpRate->stringToIntValue("7/7"), 0.0f);

    const Parameter* target = list.getDSPParameter(KivoParameterList::UnisonTarget);
    EXPECT_EQ(target->stringFromValue(1), "Osc 1");
    EXPECT_EQ(target->stringFromValue(2), "Osc 2");
    EXPECT_EQ(target->stringToIntValue("Osc 2"), 2.0f);

    const Parameter* envelope = list.getDSPParameter(KivoParameterList::EnvelopeDestination2);
    // 25 is the last position in the envelope's list and matches the maximum in the table.
    EXPECT_EQ(envelope->stringFromValue(25), "LfoAmount2");
    EXPECT_EQ(envelope->stringToIntValue("FilterCutoff"), 20.0f);
    EXPECT_EQ(envelope->stringToIntValue("LfoSyncRate"), 22.0f);
    EXPECT_EQ(envelope->stringToIntValue("Nothing"), 0.0f);

    const Parameter* lfo = list.getDSPParameter(KivoParameterList::LfoDestination2);
    // FilterCutoff has position 20 in the LFO's list as well as in the envelope's. The LFO's list
    // ends at 21, so the entries the others hold from 22 on cannot be found in it.
    EXPECT_EQ(lfo->stringToIntValue("FilterCutoff"), 20.0f);
    EXPECT_EQ(lfo->stringToIntValue("LfoAmount1"), 0.0f); // the LFO cannot target itself
}

TEST_F(KivoParameterListTest, HostConversionsAtTheDefaults)
{
    // Converts a copy in place, as a buffer of one value, so the parameter is left unchanged. It
    // calls toNormalised directly, and that pointer is null for Linear parameters, so only
    // parameters with a conversion pair may be passed.
    auto normalised = [](const Parameter* p) {
        float v = p->defaultValue;
        p->toNormalised(p->minimum, p->maximum, &v, 1);
        return v;
    };
    // The square root of (-6 + 60) / 72 = 0.75.
    EXPECT_NEAR(normalised(list.getDSPParameter(KivoParameterList::Volume)), 0.8660254f, 1e-6f);
    // Logarithmic: ln(6000 / 20) / ln(20000 / 20) = 5.704 / 6.908.
    EXPECT_NEAR(normalised(list.getDSPParameter(KivoParameterList::FilterCutoff)), 0.8257f, 1e-4f);
    // The cube root of 500 / 16000 = 0.03125.
    EXPECT_NEAR(normalised(list.getDSPParameter(KivoParameterList::AmpRelease)), 0.3149803f, 1e-5f);
    EXPECT_NEAR(normalised(list.getDSPParameter(KivoParameterList::Osc1SquareGain)), 0.8919753f, 1e-5f); // (85 / 90)^2

    // Engine values of a few defaults.
    const Parameter* cutoff = list.getDSPParameter(KivoParameterList::FilterCutoff);
    // The engine takes the cutoff as a note number, with 440 Hz at 69: 69 + 12 * log2(6000 / 440)
    // = 114.23.
    EXPECT_NEAR(cutoff->convertValueForDSP(6000.0f), 114.23f, 0.01f);
    const Parameter* arpRate = list.getDSPParameter(KivoParameterList::ArpeggiatorSyncRate);
    // The engine receives the table value, not the position: position 3 is 1/16 = 0.0625. For the
    // LFO, position 8 gives 0.5, and convertValueForUI leads from 0.5 back to 8.
    EXPECT_EQ(arpRate->convertValueForDSP(arpRate->defaultValue), 0.0625f);
    const Parameter* lfoRate = list.getDSPParameter(KivoParameterList::LfoSyncRate);
    EXPECT_EQ(lfoRate->convertValueForDSP(lfoRate->defaultValue), 0.5f);
    EXPECT_EQ(lfoRate->convertValueForUI(0.5f), 8.0f);
    const Parameter* repeat = list.getDSPParameter(KivoParameterList::ArpeggiatorRepeat);
    EXPECT_EQ(repeat->convertValueForDSP(repeat->defaultValue), 1.0f); // the default 0 lies below the range
}

TEST_F(KivoParameterListTest, FavouritesAndUnrandomizable)
{
    EXPECT_EQ(list.getFavourites(), (std::vector<unsigned long>{0}));
    // Vector equality includes the order. The entries are the pitch bend range, the two velocity
    // levels, and then, for mod wheel, pressure and slide in turn, both amounts followed by both
    // destinations.
    EXPECT_EQ(list.getUnrandomizable(),
              (std::vector<unsigned long>{2, 58, 59, 12, 14, 11, 13, 16, 18, 15, 17, 20, 22, 19, 21}));
    EXPECT_TRUE(list.displayModulations());
}

// The table gives engine parameters a feedback count of 0 or 1, so the sum equals the number of
// parameters that have one.
TEST_F(KivoParameterListTest, TwentyFourParametersPublishModulatedValues)
{
    int withFeedback = 0;
    for (Parameter* p : list.dspParameters)
        withFeedback += p->feedbackCount;
    EXPECT_EQ(withFeedback, 24);
}

TEST_F(KivoParameterListTest, DestinationNamesBindToParameters)
{
    // Every destination name but "None" and "Pitch" names an engine parameter of the list.
    for (EModulator kind : {ModulatorLfo, ModulatorEnvelope, ModulatorController})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        const ModulationDestinationGroup* g = ModulationDestinations::getInstance(kind);
        int bound = 0;
        for (const ModulationDestination& d : g->entries)
        {
            // The cast gives null both when the name is not found and when it belongs to an
            // interface item, so a destination that names a meter would fail here too.
            Parameter* p = dynamic_cast<Parameter*>(list.getParameter(d.name));
            if (p != nullptr)
                ++bound;
            else
                EXPECT_TRUE(d.name == "None" || d.name == "Pitch") << d.name;
        }
        // None and Pitch are the two unbound entries. The LFO's list has 22 entries and so binds
        // 20, while the other two have 26 and bind 24.
        EXPECT_EQ(bound, kind == ModulatorLfo ? 20 : 24);
    }
}

TEST_F(KivoParameterListTest, VoiceBindingOfCutoffAndOctave)
{
    // The factor is static and would carry over into other tests, so it is restored at the end.
    // The checks in between use EXPECT, which continues after a failure; a failed ASSERT would
    // return before the restore.
    const float saved = ModulationDestination::ratioFactor;
    ModulationDestination::ratioFactor = 0.01f;
    ParameterBufferList buffers;
    // A list of the test's own, so that binding does not write to the entries of the list that
    // getInstance hands out.
    ModulationDestinations voiceList(ModulatorController);

    ModulationDestination& cutoff = voiceList.entries[20];
    cutoff.bindToVoice(list.getDSPParameter(KivoParameterList::FilterCutoff), &buffers, 0);
    EXPECT_EQ(cutoff.lower, 20.0f);
    EXPECT_EQ(cutoff.upper, 20000.0f);
    // The range times the ratio factor: (20000 - 20) * 0.01. The limits stay in hertz even though
    // the engine value is a note number, which noteValues records.
    EXPECT_FLOAT_EQ(cutoff.scale, 199.8f);
    EXPECT_TRUE(cutoff.noteValues);
    EXPECT_EQ(cutoff.fromNormalised, static_cast<ConversionFunction>(GenericTemplates::ratioToFrequencies));

    ModulationDestination& octave = voiceList.entries[10];
    octave.bindToVoice(list.getDSPParameter(KivoParameterList::Osc1Octave), &buffers, 0);
    // Osc1Octave has no FlagStepped, yet the destination must be stepped. Its scale is the range
    // from -2 to 2 times the factor: 4 * 0.01.
    EXPECT_TRUE(octave.stepped);
    EXPECT_FLOAT_EQ(octave.scale, 0.04f);

    ModulationDestination& syncRate = voiceList.entries[22];
    syncRate.bindToVoice(list.getDSPParameter(KivoParameterList::LfoSyncRate), &buffers, 0);
    EXPECT_TRUE(syncRate.stepped);
    EXPECT_EQ(syncRate.lower, 0.015625f); // 1/64 .. 128, from the descending table
    EXPECT_EQ(syncRate.upper, 128.0f);
    // The scale comes from the positions, not from the table values used as limits: (20 - 0) *
    // 0.01.
    EXPECT_FLOAT_EQ(syncRate.scale, 0.2f);
    ModulationDestination::ratioFactor = saved;
}

// Compares addresses across two parameter lists and across different parameters of the same
// modulator kind. Since the destination lists are shared, destroying one parameter list must not
// free them, or the parameters of the other would be left with dangling pointers.
TEST_F(KivoParameterListTest, TwoListsShareTheDestinationLists)
{
    KivoParameterList other;
    EXPECT_EQ(other.getDSPParameter(KivoParameterList::ModWheelDestination1)->destinations,
              list.getDSPParameter(KivoParameterList::SlideDestination2)->destinations);
    EXPECT_EQ(other.getDSPParameter(KivoParameterList::LfoDestination1)->destinations,
              list.getDSPParameter(KivoParameterList::LfoDestination2)->destinations);
}
} // namespace
