/*
 * Owns the parameter entries by index and moves their ramp buffers into a ParameterBufferList.
 * Adding a parameter with a ramper ties that ramper to the shared change counter. On the audio
 * side prepareParameters picks up new targets and marks parameters live, then checkOutBuffers
 * delivers a buffer for each live one and drops those that have settled. While the counter stands
 * still and no ramp is live, both have next to nothing to do.
 */
#include "Parameters/ParameterList.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "Parameters/ParameterBufferList.h"

ParameterList::ParameterList(int count) : items(count > 0 ? static_cast<std::size_t>(count) : 0, nullptr)
{
    dspParameters.reserve(items.size());
}

ParameterList::~ParameterList()
{
    for (ParameterBase* item : items)
        delete item;
}

std::vector<unsigned long> ParameterList::getUnrandomizable()
{
    return {};
}

bool ParameterList::displayModulations()
{
    return true;
}

void ParameterList::add(unsigned long index, std::string name, float minimum, float maximum, float defaultValue,
                        ParameterUnit unit, std::vector<ParameterFlags> flags, float ratio)
{
    addDSPParameter(new Parameter(static_cast<int>(index), std::move(name), minimum, maximum, defaultValue, unit,
                                  std::move(flags), ratio));
}

void ParameterList::addTemplate(unsigned long index, std::string name, ParameterTemplate t, float defaultValue,
                                unsigned long feedbackCount)
{
    addDSPParameter(new Parameter(static_cast<int>(index), std::move(name), std::move(t), defaultValue, feedbackCount));
}

void ParameterList::addTemplate(unsigned long index, std::string name, SyncRateParameterTemplate t,
                                VarnikDSP::SyncRate defaultRate, unsigned long feedbackCount)
{
    addDSPParameter(new SyncRateParameter(static_cast<int>(index), std::move(name), t, defaultRate, feedbackCount));
}

void ParameterList::addUI(unsigned long index, std::string name, int feedbackCount)
{
    ParameterBase*& slot = items.at(index);
    slot = new ParameterUI(static_cast<int>(index), std::move(name), feedbackCount);
}

void ParameterList::addDSPParameter(Parameter* p)
{
    if (p->name.find(':') != std::string::npos)
    {
        // A programming error: the name is a host parameter id and ':' would break it.
        std::fprintf(stderr, "Parameter name must not contain ':': %s\n", p->name.c_str());
        assert(false && "Parameter name must not contain ':'");
        std::abort();
    }
    if (p->index < 0 || static_cast<std::size_t>(p->index) >= items.size())
    {
        // The index is saved first because p is deleted before the message is built; the list has
        // taken ownership even though the add fails.
        const int index = p->index;
        delete p;
        throw std::out_of_range("Parameter index " + std::to_string(index) + " beyond the list");
    }
    items[static_cast<std::size_t>(p->index)] = p;
    dspParameters.push_back(p);
    if (p->value != nullptr && p->value->ramper != nullptr)
    {
        p->value->ramper->changeNotifier = &rampChanges;
        rampedParameters.push_back(p);
        // Reserving here keeps markLive free of allocation, as the isLive flags admit each
        // parameter only once.
        liveParameters.reserve(rampedParameters.size());
        isLive.assign(items.size(), 0);
        liveParameters.clear();
        // The live list was just emptied, so this bump makes the next checkout look at all ramped
        // parameters again and pick up any unsettled ramp.
        rampChanges.fetch_add(1, std::memory_order_release);
    }
}

Parameter* ParameterList::getDSPParameter(int index) const
{
    if (index < 0)
        throw std::out_of_range("negative parameter index");
    // An empty slot or an interface-only entry gives null, while an index past the end throws.
    return dynamic_cast<Parameter*>(items.at(static_cast<std::size_t>(index)));
}

ParameterBase* ParameterList::getParameter(const std::string& name) const
{
    for (ParameterBase* item : items)
    {
        if (item != nullptr && item->name == name)
            return item;
    }
    return nullptr;
}

void ParameterList::markLive(Parameter* p)
{
    char& live = isLive[static_cast<std::size_t>(p->index)];
    if (live != 0)
        return;
    live = 1;
    liveParameters.push_back(p);
}

void ParameterList::prepareParameters()
{
    // Acquire: every target handed over before the bump we see is visible to the prepares.
    const unsigned changes = rampChanges.load(std::memory_order_acquire);
    if (changes == preparedChanges && !deliverEveryCall)
        return;
    // Stores the count read above instead of reading it again, so a target handed over during the
    // loop still differs from it and is handled in the next call.
    preparedChanges = changes;
    for (Parameter* p : rampedParameters)
        if (p->prepare(rampFrames))
            markLive(p);
}

void ParameterList::checkOutBuffers(unsigned long n, ParameterBufferList* buffers)
{
    // Settled parameters get no writeAt, so this is what makes their modulated copies due for a
    // check in each call.
    if (buffers != nullptr)
        buffers->beginCall(n);

    // A re-initialised ramper, a ramp started directly, or another buffer list: look at all.
    const unsigned changes = rampChanges.load(std::memory_order_acquire);
    // A list that has not had them yet takes every buffer pointer once.
    const bool newList = buffers != deliveredTo;
    // Keeps its own count, separate from preparedChanges, because each of the two functions must
    // notice a bump for itself.
    if (changes != scannedChanges || newList || deliverEveryCall)
    {
        scannedChanges = changes;
        for (Parameter* p : rampedParameters)
            if (newList || deliverEveryCall || !p->value->ramper->isSettled())
                markLive(p);
        deliveredTo = buffers;
    }

    for (std::size_t i = 0; i < liveParameters.size();)
    {
        Parameter* p = liveParameters[i];
        bool changed = false;
        float* b = p->checkoutValue(n, &changed);
        // A new list has to see the buffer as changed, since writeAt stores the pointer only then.
        if (buffers != nullptr)
            buffers->writeAt(static_cast<unsigned long>(p->index), b, changed || newList, n);
        // Tested after the delivery, so the block in which a ramp ends is still handed over.
        if (p->value->ramper->isSettled())
        {
            isLive[static_cast<std::size_t>(p->index)] = 0;
            // The last entry fills the gap and i stays put, so that the moved entry is visited
            // next: if B settles in A, B, C, the list becomes A, C and C follows at the same
            // position.
            liveParameters[i] = liveParameters.back();
            liveParameters.pop_back();
            continue;
        }
        ++i;
    }
}
