#pragma once

#include <atomic>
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

    // Audio thread, start of every render call: takes over new targets. Looks at the rampers
    // only when one of them was handed a target (or re-initialised) since the last call.
    void prepareParameters();
    // Audio thread: hands the block buffer of every ramped parameter that ramps or has not yet
    // filled its buffer to the buffer list, and starts the list's render call. A settled
    // parameter's buffer stays as it was delivered, so it costs nothing.
    void checkOutBuffers(unsigned long n, ParameterBufferList* buffers);

    unsigned long rampFrames = 0;
    // Prepares and checks out every ramped parameter in every call: the full work, to check
    // that skipping the settled ones changes nothing.
    bool deliverEveryCall = false;
    std::vector<ParameterBase*> items;
    std::vector<Parameter*> dspParameters;

private:
    void markLive(Parameter* p);

    // Bumped by every ramper of the list when it gets a target or is re-initialised.
    std::atomic<unsigned> rampChanges{1};
    unsigned preparedChanges = 0;
    unsigned scannedChanges = 0;
    std::vector<Parameter*> rampedParameters;
    // Ramped parameters whose buffer the next check-out must deliver; capacity reserved for all.
    std::vector<Parameter*> liveParameters;
    std::vector<char> isLive;  // by list index
    ParameterBufferList* deliveredTo = nullptr;
};
