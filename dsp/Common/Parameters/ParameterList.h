#pragma once

#include <string>
#include <vector>

#include "Parameters/Parameter.h"
#include "Parameters/ParameterTemplate.h"
#include "Parameters/SyncRate.h"
#include "Parameters/SyncRateParameter.h"

class ParameterBufferList;

// The ordered set of a product's parameters: one slot per index, plus the DSP list (the
// Parameter entries in the order they were added). Owns every entry.
class ParameterList
{
public:
    explicit ParameterList(int count);
    virtual ~ParameterList();

    ParameterList(const ParameterList&) = delete;
    ParameterList& operator=(const ParameterList&) = delete;

    virtual std::vector<unsigned long> getFavourites() = 0;
    virtual std::vector<unsigned long> getUnrandomizable();
    virtual bool displayModulations();

    void add(unsigned long index, std::string name, float minimum, float maximum, float defaultValue,
             ParameterUnit unit, std::vector<ParameterFlags> flags, float ratio);
    void addTemplate(unsigned long index, std::string name, ParameterTemplate t, float defaultValue,
                     unsigned long feedbackCount);
    void addTemplate(unsigned long index, std::string name, SyncRateParameterTemplate t,
                     VarnikDSP::SyncRate defaultRate, unsigned long feedbackCount);
    void addUI(unsigned long index, std::string name, int feedbackCount);
    // Stores p in its slot and appends it to the DSP list. A name containing ':' stops the
    // program; an index beyond the slot count throws std::out_of_range.
    void addDSPParameter(Parameter* p);

    // The Parameter in slot `index`; null for an empty slot or an interface-only entry.
    // Throws std::out_of_range for an index beyond the slot count.
    Parameter* getDSPParameter(int index) const;
    // The first entry, in index order, called `name`; null when none is.
    ParameterBase* getParameter(const std::string& name) const;

    // Audio thread, start of every render call: takes over new targets.
    void prepareParameters();
    // Audio thread: hands every ramped parameter's block buffer to the buffer list.
    void checkOutBuffers(unsigned long n, ParameterBufferList* buffers);

    unsigned long rampFrames = 0;
    std::vector<ParameterBase*> items;
    std::vector<Parameter*> dspParameters;
};
