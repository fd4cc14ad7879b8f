#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Parameters/ParameterTemplate.h"
#include "Parameters/ParameterUnit.h"
#include "Parameters/ParameterValue.h"

class ModulationDestinationGroup;

// Root of every entry of the parameter list.
class ParameterBase
{
public:
    ParameterBase(int index, std::string name, int feedbackCount);
    virtual ~ParameterBase();

    ParameterBase(const ParameterBase&) = delete;
    ParameterBase& operator=(const ParameterBase&) = delete;

    int index = 0;         // position in the parameter list
    std::string name;      // host parameter id, preset key, destination name; never contains ':'
    int feedbackCount = 0; // float slots the kernel publishes live values into
};

// An interface-only entry (a meter level): no host parameter and no value of its own.
class ParameterUI : public ParameterBase
{
public:
    ParameterUI(int index, std::string name, int feedbackCount = 1);
};

// A host parameter with its range, unit, behaviour bits and current value.
//
// Three value domains: the host's normalised 0..1 value (fromNormalised / toNormalised, linear
// when null), the interface value (range, unit, display text) and the engine value (interface
// value x ratio, a value-table entry, or a note number for UnitHertz parameters).
class Parameter : public ParameterBase
{
public:
    Parameter(int index, std::string name, float minimum, float maximum, float defaultValue, ParameterUnit unit,
              std::vector<ParameterFlags> flags, float ratio);
    Parameter(int index, std::string name, ParameterTemplate t, float defaultValue, unsigned long feedbackCount);
    ~Parameter() override;

    // Display text of an interface value.
    virtual std::string stringFromValue(float value) const;

    // Fixed-point text; parameters whose whole range lies within (-1, 1) use 2 decimals without
    // the leading zero (".50", "-.25").
    std::string stringWithDecimals(float value, int decimals) const;

    // The first integer position from trunc(minimum) up to maximum whose text equals `text`;
    // 0 when none does.
    float stringToIntValue(const char* text) const;

    // Target of the ramp, or the plain value (engine domain).
    float getDSPValue() const;
    // Audio thread: where the running ramp ends, or the plain value (engine domain).
    float getEndValue() const;
    // getDSPValue, turned back into a table position for value-table parameters.
    float getUIValue() const;
    // Engine value -> interface value (table position, or value / ratio clamped to the range).
    float convertValueForUI(float engineValue) const;
    // Interface value -> engine value, clamped into the range (table entry, note number for
    // UnitHertz without FlagLinearHertz, else value x ratio). A NaN counts as the default.
    float convertValueForDSP(float uiValue) const;

    // Position of the table entry nearest to value (table in ascending or descending order).
    float valueToIndex(float value, float startPosition) const;
    // In place over a buffer, each search starting where the previous one ended. Audio thread.
    void valueToIndex(float* values, unsigned long n);
    // In place: positions (clamped, rounded) -> table entries.
    void indexToValue(float* positions, unsigned long n) const;

    // Hands a new engine value to the value: the ramp target, or the plain value. A NaN is
    // replaced by the engine value of the default.
    void setValue(float value, unsigned long n);
    bool prepare(unsigned long n);
    float* checkoutValue(unsigned long n, bool* changed);
    void init();
    void reset();

    bool isStepped() const { return (flags & FlagStepped) != 0; }
    bool hasValueTable() const { return !valueTable.empty(); }

    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    ParameterUnit unit = UnitPlain;
    int flags = 0;
    float ratio = 1.0f;
    std::vector<float> valueTable;
    std::vector<std::string> valueNames;
    std::atomic<float> tablePosition{0.0f};
    ModulationDestinationGroup* destinations = nullptr;
    ConversionFunction fromNormalised = nullptr;
    ConversionFunction toNormalised = nullptr;
    TextFunction textFunction = nullptr;
    ParameterValue* value = nullptr;
    float lastTablePosition = 0.0f;

protected:
    // For subclasses that set their fields themselves (sync rates).
    Parameter(int index, std::string name, unsigned long feedbackCount);

    // Clamped list position of a value (NaN counts as the default), for indexing `size` entries.
    long positionOf(float value, std::size_t size) const;
};

// The MIDI note scale: note 0 = 8.175799 Hz, 12 notes per octave.
// Frequencies of 0 or less (and NaN) give note -1500.
float noteFromFrequency(float frequency);
// Note number -> Hz: 0 at or below -1500, 3.282408e38 above 1499.
float frequencyFromNote(float note);
