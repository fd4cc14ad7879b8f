#include "ProcessBlock/Modulation/ModulationHelper.h"

#include "Math/SignalProcessing.h"
#include "ProcessBlock/BufferChecks.h"
#include "Parameters/ModulationDestination.h"
#include "Parameters/Parameter.h"
#include "Parameters/ParameterBufferList.h"
#include "ProcessBlock/ProcessBlock.h"

#include <algorithm>

namespace
{
// Constant over the call and 0: the routing cannot change anything. (As the extrema see it: NaN
// samples do not count.)
bool isSilent(const float* values, unsigned long n)
{
    if (BufferChecks::allZero(values, n))
        return true;
    if (values[0] != 0.0f)
        return false;
    float lowest = 0.0f;
    float highest = 0.0f;
    SignalProcessing::minMax(values, &lowest, &highest, n);
    return lowest == highest && values[0] == 0.0f;
}
} // namespace

void ModulationHelper::notesToHertz(float* values, unsigned long n)
{
    SignalProcessing::add_mul_s_exp_mul_s(values, nullptr, noteToHertzFactor, noteZeroHertz, values, n);
}

void ModulationHelper::hertzToNotes(float* values, unsigned long n)
{
    SignalProcessing::mul_s(values, inverseNoteZeroHertz, values, n);
    SignalProcessing::log(values, values, n);
    SignalProcessing::mul_s(values, hertzToNoteFactor, values, n);
}

void ModulationHelper::processDestinations(ModulationNode node, unsigned long n, float* source, float* scratch,
                                           ModulationDestinationGroup* group, bool bipolarSource, float depth)
{
    n = std::min(n, kMaxBlockFrames);
    if (n == 0 || group == nullptr || node.amount == nullptr || source == nullptr || scratch == nullptr)
        return;
    if (node.destinationIndex < 0 || static_cast<std::size_t>(node.destinationIndex) >= group->entries.size())
        return;

    const ModulationDestination& e = group->entries[static_cast<std::size_t>(node.destinationIndex)];
    // An amount, or an uncentred source, of 0 throughout changes nothing: no need to fetch the
    // destination's copy.
    if (isSilent(node.amount, n))
        return;
    const bool centred = bipolarSource && e.bipolar;
    if (!centred && isSilent(source, n))
        return;

    float* destination = e.buffer;
    const bool parameterCopy = destination == nullptr && e.buffers != nullptr && e.parameter != nullptr;
    if (parameterCopy)
        destination = e.buffers->readBuffer(e.voice, static_cast<unsigned long>(e.parameter->index));
    if (destination == nullptr)
        return;

    // From here on the copy is written: the next render call copies it afresh.
    if (parameterCopy)
        e.buffers->getBuffer(e.voice, static_cast<unsigned long>(e.parameter->index));

    float d = depth * e.scale;

    // Into the working domain.
    if (e.noteValues)
        notesToHertz(destination, n);
    else if (e.logarithmic)
        hertzToNotes(destination, n);

    if (e.toNormalised != nullptr)
    {
        e.toNormalised(e.lower, e.upper, destination, n);
        d = 0.01f; // the amount in percent moves the normalised value by amount / 100
    }

    const bool hasTable = e.stepped && e.parameter != nullptr && e.parameter->hasValueTable();
    if (hasTable)
        e.parameter->valueToIndex(destination, n);

    if (centred)
        SignalProcessing::mul_s_add_s(source, 2.0f * d, -d, scratch, n); // (source - 0.5) * 2d
    else
        SignalProcessing::mul_s(source, d, scratch, n);
    SignalProcessing::mul_add(scratch, node.amount, destination, destination, n);

    if (e.fromNormalised != nullptr)
        e.fromNormalised(e.lower, e.upper, destination, n);

    // Back from the working domain.
    if (e.noteValues)
        hertzToNotes(destination, n);
    else if (e.logarithmic)
        notesToHertz(destination, n);

    if (e.stepped)
    {
        SignalProcessing::roundToInt(destination, destination, n);
        if (hasTable)
            e.parameter->indexToValue(destination, n);
    }

    // A value the conversions could not represent (the log of 0 or less) ends at the lower bound.
    const float lower = e.lower;
    for (unsigned long i = 0; i < n; ++i)
        destination[i] = destination[i] != destination[i] ? lower : destination[i];
    SignalProcessing::clip(destination, e.lower, e.upper, destination, n);
}
