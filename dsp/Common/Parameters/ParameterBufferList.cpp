/*
 * Gives each parameter index its buffer for the current render call. An unmodulated parameter is
 * served straight from the ramper's memory, while a modulated one gets private copies, so that
 * modulation added by a voice does not alter the ramper's data. setModulatedParameters builds the
 * copies; after that beginCall opens a call, writeAt records deliveries, and the read and write
 * accessors refresh a copy when it is first needed. Version numbers and frame counts let an
 * untouched copy survive from call to call.
 */
#include "Parameters/ParameterBufferList.h"

#include <algorithm>
#include <cstring>

ParameterBuffer::~ParameterBuffer()
{
    if (copies != nullptr)
    {
        for (unsigned long i = 0; i < copyCount; ++i)
            delete[] copies[i];
        delete[] copies;
    }
    delete[] copied;
    delete[] copiedVersion;
    delete[] copiedLength;
    delete[] written;
    delete[] cleanLength;
}

ParameterBufferList::ParameterBufferList()
{
    buffers.reserve(kReservedEntries);
    spare.reserve(kReservedEntries);
    for (unsigned long i = 0; i < kReservedEntries; ++i)
        spare.push_back(new ParameterBuffer());
}

ParameterBufferList::~ParameterBufferList()
{
    for (ParameterBuffer* b : buffers)
        delete b;
    for (ParameterBuffer* b : spare)
        delete b;
}

void ParameterBufferList::checkSize(unsigned long index)
{
    while (buffers.size() <= index)
    {
        if (!spare.empty())
        {
            // The list holds pointers, so entries stay where they are as it grows and the pointers
            // in copiedEntries remain valid.
            buffers.push_back(spare.back());
            spare.pop_back();
        }
        else
        {
            buffers.push_back(new ParameterBuffer());
        }
    }
}

void ParameterBufferList::beginCall(unsigned long frames)
{
    blockLength = std::min(frames, kBufferLength);
    if (raisedFlagsOverflow)
    {
        for (ParameterBuffer* entry : copiedEntries)
            std::fill(entry->copied, entry->copied + entry->copyCount, false);
        raisedFlagsOverflow = false;
    }
    else
    {
        for (bool* flag : raisedFlags)
            *flag = false;
    }
    raisedFlags.clear();
}

void ParameterBufferList::writeAt(unsigned long index, float* data, bool changed, unsigned long frames)
{
    blockLength = std::min(frames, kBufferLength);
    // An unchanged delivery leaves the pointer and version alone, so an index must have had a
    // changed one before it has any data.
    if (changed)
    {
        checkSize(index);
        ParameterBuffer* entry = buffers[index];
        entry->data = data;
        entry->changed = true;
        // Versions in the copies start at 0, so the first delivery, number 1, already makes them
        // outdated.
        ++entry->version;
        if (entry->hasCopies)
            std::fill(entry->cleanLength, entry->cleanLength + entry->copyCount, 0ul);
    }
    if (index < buffers.size())
    {
        ParameterBuffer* entry = buffers[index];
        if (entry->hasCopies)
            std::fill(entry->copied, entry->copied + entry->copyCount, false);
    }
}

float* ParameterBufferList::refreshedCopy(ParameterBuffer* entry, unsigned long voice)
{
    // A parameter with one shared copy has copyCount 1, so every voice lands on copy 0.
    const unsigned long c = voice < entry->copyCount ? voice : 0;
    if (!entry->copied[c] && entry->data != nullptr)
    {
        // Reuse needs an unwritten copy of the same version that is long enough: 512 copied frames
        // serve a 128-frame call, but 256 do not serve a 512-frame one.
        const bool current = !refreshEveryCall && !entry->written[c] && entry->copiedVersion[c] == entry->version &&
                             entry->copiedLength[c] >= blockLength;
        if (!current)
        {
            std::memcpy(entry->copies[c], entry->data, blockLength * sizeof(float));
            entry->copiedVersion[c] = entry->version;
            entry->copiedLength[c] = blockLength;
            entry->written[c] = false;
        }
        if (!refreshEveryCall)
            entry->cleanLength[c] = entry->copiedLength[c];
        entry->copied[c] = true;
        // Pushing only within the capacity avoids allocating during a render call. A flag that
        // does not fit is not lost, because the overflow mark makes beginCall clear every entry's
        // flags.
        if (raisedFlags.size() < raisedFlags.capacity())
            raisedFlags.push_back(&entry->copied[c]);
        else
            raisedFlagsOverflow = true;
    }
    return entry->copies[c];
}

float* ParameterBufferList::writableCopy(unsigned long voice, unsigned long index)
{
    checkSize(index);
    ParameterBuffer* entry = buffers[index];
    if (!entry->hasCopies)
        return entry->data;
    float* copy = refreshedCopy(entry, voice);
    const unsigned long c = voice < entry->copyCount ? voice : 0;
    // Has to follow refreshedCopy, which clears this mark and sets cleanLength. In the reverse
    // order a modulated copy would pass for a current one in the next call.
    entry->written[c] = true;
    entry->cleanLength[c] = 0;
    return copy;
}


void ParameterBufferList::setModulatedParameters(std::vector<ParameterElement> elements, unsigned long count)
{
    voiceCount = count;
    // Sorting puts equal indexes side by side, and the first of them fixes the copy count.
    // std::sort does not settle their order, so duplicates must agree on perVoice.
    std::sort(elements.begin(), elements.end(), ParameterElement::compare);
    for (const ParameterElement& element : elements)
    {
        checkSize(element.index);
        ParameterBuffer* entry = buffers[element.index];
        if (entry->hasCopies)
            continue; // listed twice: keep the copies already made
        entry->copyCount = element.perVoice ? std::max(count, 1ul) : 1;
        entry->copies = new float*[entry->copyCount];
        entry->copied = new bool[entry->copyCount];
        entry->copiedVersion = new unsigned long[entry->copyCount];
        entry->copiedLength = new unsigned long[entry->copyCount];
        entry->written = new bool[entry->copyCount];
        entry->cleanLength = new unsigned long[entry->copyCount];
        for (unsigned long i = 0; i < entry->copyCount; ++i)
        {
            entry->copies[i] = new float[kBufferLength]();
            entry->copied[i] = false;
            entry->copiedVersion[i] = 0;
            entry->copiedLength[i] = 0;
            entry->written[i] = false;
            entry->cleanLength[i] = 0;
        }
        entry->hasCopies = true;
        copiedEntries.push_back(entry);
        // Adds room for one raised flag per copy: two parameters with 8 voices each need 16 slots.
        raisedFlags.reserve(raisedFlags.capacity() + entry->copyCount);
    }
}

float ParameterBufferList::getModulatedValue(ParameterElement element, unsigned long frame)
{
    const unsigned long voice = element.perVoice ? lastPlayedVoice : 0;
    const float* b = readBuffer(voice, element.index);
    if (b == nullptr || frame >= kBufferLength)
        return 0.0f;
    return b[frame];
}

bool ParameterBufferList::isParameterModulatedPerVoice(unsigned long index)
{
    checkSize(index);
    // A per-voice parameter in a one-voice setup has a single copy and so reports false.
    return buffers[index]->copyCount > 1;
}
