#pragma once

// A small parameter list and a recording kernel for the kernel-frame and MIDI-kernel tests.

#include <cstddef>
#include <map>
#include <string_view>
#include <vector>

#include "Instrument/InstrumentDSPKernel.h"
#include "Parameters/ModulationDestination.h"
#include "Parameters/ParameterList.h"
#include "Parameters/SyncRateParameter.h"

namespace kerneltest
{

enum Index : unsigned long
{
    Level = 0,        // plain 0..1, ramped, feedback
    Cutoff = 1,       // hertz 20..20000, ramped in the note domain, raw feedback
    Mode = 2,         // stepped integer 0..3 (unrandomisable)
    Table = 3,        // value table of 16 entries, ramped
    Meter = 4,        // interface-only, one feedback slot
    Switch = 5,       // stepped on/off
    Repeat = 6,       // stepped integer 1..4 whose default (0) lies below its minimum
    Amount = 7,       // percent -100..100, ratio 0.01, ramped, feedback
    Rate = 8,         // sync rate, stepped (store by index)
    Destination = 9,  // destination selector over None, Level, Amount
    Linear = 10,      // hertz 0..100 with FlagLinearHertz
    Count = 11
};

inline const std::vector<float>& tableEntries()
{
    static const std::vector<float> entries = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
    return entries;
}

// Destination list shared by the selector, as the product's lists are.
inline ModulationDestinationGroup* destinationGroup()
{
    static ModulationDestinationGroup* group = [] {
        auto* g = new ModulationDestinationGroup();
        g->add("None", 1.0f, false, false, 0.0f, 1.0f);
        g->add("Level", 1.0f, false, false, 0.0f, 1.0f);
        g->add("Amount", 1.0f, false, false, 0.0f, 1.0f);
        return g;
    }();
    return group;
}

class TestParameterList : public ParameterList
{
public:
    // `skipSlot` leaves one slot empty (a broken list).
    explicit TestParameterList(long skipSlot = -1) : ParameterList(Count)
    {
        auto addUnless = [&](unsigned long index, auto&& add) {
            if (static_cast<long>(index) != skipSlot)
                add();
        };
        addUnless(Level, [&] { addTemplate(Level, "Level", ParameterTemplate(0.0f, 1.0f, UnitPlain), 0.5f, 1); });
        addUnless(Cutoff, [&] {
            addTemplate(Cutoff, "Cutoff", ParameterTemplate(20.0f, 20000.0f, UnitHertz, FlagRawFeedback), 1000.0f, 1);
        });
        addUnless(Mode, [&] { add(Mode, "Mode", 0.0f, 3.0f, 0.0f, UnitInteger, {FlagStepped}, 1.0f); });
        addUnless(Table, [&] {
            ParameterTemplate t(0.0f, 15.0f, UnitInteger);
            t.valueTable = tableEntries();
            addTemplate(Table, "Table", t, 4.0f, 0);
        });
        addUnless(Meter, [&] { addUI(Meter, "Meter", 1); });
        addUnless(Switch, [&] { add(Switch, "Switch", 0.0f, 1.0f, 1.0f, UnitOnOff, {FlagStepped}, 1.0f); });
        addUnless(Repeat, [&] { add(Repeat, "Repeat", 1.0f, 4.0f, 0.0f, UnitInteger, {FlagStepped}, 1.0f); });
        addUnless(Amount, [&] {
            addTemplate(Amount, "Amount", ParameterTemplate(-100.0f, 100.0f, UnitPercent, 0, 0.01f), 0.0f, 1);
        });
        addUnless(Rate, [&] {
            SyncRateParameterTemplate t({{1, 16}, {1, 8}, {3, 16}, {1, 4}, {1, 1}},
                                        SyncRateParameterTemplate::StoreIndex, false, {FlagTextList});
            addTemplate(Rate, "Rate", t, VarnikDSP::SyncRate{1, 8}, 0);
        });
        addUnless(Destination,
                  [&] { addTemplate(Destination, "Destination", ParameterTemplate(destinationGroup()), 0.0f, 0); });
        addUnless(Linear, [&] {
            addTemplate(Linear, "Linear", ParameterTemplate(0.0f, 100.0f, UnitHertz, FlagLinearHertz), 50.0f, 0);
        });
    }

    std::vector<unsigned long> getFavourites() override { return {}; }
    std::vector<unsigned long> getUnrandomizable() override { return {Mode}; }
};

// Records what the frame does, into room reserved up front so the render path stays free of
// allocations.
class RecordingKernel : public InstrumentDSPKernel
{
public:
    struct Update
    {
        unsigned long index;
        float value;
    };

    explicit RecordingKernel(ParameterList* list = new TestParameterList(), bool initialise = true)
    {
        updates.reserve(4096);
        events.reserve(4096);
        allocParameters(list);
        if (initialise)
            initParameters();
    }

    void clear() override
    {
        ++clearCount;
        log("clear");
    }

    void updateParameter(unsigned long index, float value) override
    {
        // Past the reserved room only the last update is kept, so recording never allocates.
        if (updates.size() < updates.capacity())
            updates.push_back({index, value});
        lastUpdate = {index, value};
        ++updateCount;
        log("update");
    }

    float getFineTunedRandomize(const std::map<int, float>& drawn, int index, float value) override
    {
        ++fineTuneCalls;
        lastDrawnSize = drawn.size();
        if (index == static_cast<int>(Amount))
            return 42.0f;
        return value;
    }

    // MIDI hooks: counted, and logged in order.
    void didAddNote(long long time) override { log("didAddNote", lastNoteTime = time); }
    void didRemoveNote(long long time) override { log("didRemoveNote", lastNoteTime = time); }
    void updateNoteOffVelocity() override { log("noteOffVelocity"); }
    void updatePitchBendState() override { log("pitchBend"); }
    void updateChannelPitchBendState() override { log("channelPitchBend"); }
    void updateMPETimbreState() override { log("timbre"); }
    void updateChannelPressureState() override { log("pressure"); }
    void updateChannelExtraModulationState() override { log("extraModulation"); }
    void updateModWheelState() override { log("modWheel"); }
    void updateXAxisState() override { log("xAxis"); }
    void updateYAxisState() override { log("yAxis"); }
    void checkNotesStateUpdate() override { log("checkNotes"); }

    std::size_t countOf(const char* name) const
    {
        std::size_t n = 0;
        for (const char* e : events)
            if (std::string_view(e) == name)
                ++n;
        return n;
    }

    // The engine value of a ramped parameter after the ramp work of a render call of n frames.
    float* checkout(unsigned long index, unsigned long n)
    {
        bool changed = false;
        return parameterList->getDSPParameter(static_cast<int>(index))->checkoutValue(n, &changed);
    }

    std::vector<Update> updates;
    Update lastUpdate{0, 0.0f};
    std::size_t updateCount = 0;
    std::vector<const char*> events;  // string literals, so logging never allocates
    int clearCount = 0;
    int fineTuneCalls = 0;
    std::size_t lastDrawnSize = 0;
    long long lastNoteTime = -1;

private:
    void log(const char* name, long long = 0)
    {
        if (events.size() < events.capacity())
            events.push_back(name);
    }
};

} // namespace kerneltest
