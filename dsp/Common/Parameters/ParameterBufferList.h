#pragma once

#include <vector>

// A parameter whose buffer modulation routes write into (on a private copy).
struct ParameterElement
{
    unsigned long index = 0;  // parameter index
    bool perVoice = false;    // one copy per voice instead of one for all

    static bool compare(const ParameterElement& a, const ParameterElement& b) { return a.index < b.index; }
};

// The buffer of one parameter index in the current render call, with its private copies.
struct ParameterBuffer
{
    ParameterBuffer() = default;
    ~ParameterBuffer();

    ParameterBuffer(const ParameterBuffer&) = delete;
    ParameterBuffer& operator=(const ParameterBuffer&) = delete;

    float* data = nullptr;     // the ramper's buffer, not owned
    bool changed = false;      // some render call delivered a changed buffer
    bool hasCopies = false;
    float** copies = nullptr;  // copyCount buffers of 4096 floats, owned
    bool* copied = nullptr;    // per copy: refreshed in this render call
    unsigned long copyCount = 1;
    // Counts the changed deliveries of `data`. A copy that was handed out for writing is
    // `written`; one that was not, and that holds `copiedLength` frames of the delivery
    // `copiedVersion`, still equals the ramper's buffer and needs no fresh copy.
    unsigned long version = 0;
    unsigned long* copiedVersion = nullptr;
    unsigned long* copiedLength = nullptr;
    bool* written = nullptr;
    // Per copy: the frames a read may take from it as it is, with no refresh and no bookkeeping
    // (copiedLength while the copy is current, 0 once written or outdated).
    unsigned long* cleanLength = nullptr;
};

// Per-render-call parameter buffers by parameter index, with per-voice copies for the
// parameters that modulation writes into. Audio thread only once built.
class ParameterBufferList
{
public:
    static constexpr unsigned long kBufferLength = 4096;

    ParameterBufferList();
    virtual ~ParameterBufferList();

    ParameterBufferList(const ParameterBufferList&) = delete;
    ParameterBufferList& operator=(const ParameterBufferList&) = delete;

    // Adds entries until `index` has one.
    void checkSize(unsigned long index);
    // Start of a render call of `frames` frames: every copy is refreshed again at first use.
    void beginCall(unsigned long frames);
    void writeAt(unsigned long index, float* data, bool changed, unsigned long frames);
    // The buffer a voice writes modulation into: its copy (refreshed at first use per render
    // call) or the ramper's buffer; null for an index that never delivered a buffer.
    float* getBuffer(unsigned long voice, unsigned long index)
    {
        if (index < buffers.size())
        {
            ParameterBuffer* entry = buffers[index];
            if (!entry->hasCopies)
                return entry->data;
            // Already refreshed in this call, or nothing to copy: only mark it written.
            const unsigned long c = voice < entry->copyCount ? voice : 0;
            if (entry->copied[c] || entry->data == nullptr)
            {
                entry->written[c] = true;
                entry->cleanLength[c] = 0;
                return entry->copies[c];
            }
        }
        return writableCopy(voice, index);
    }
    // The same buffer for a caller that only reads it.
    float* readBuffer(unsigned long voice, unsigned long index)
    {
        if (index >= buffers.size())
            checkSize(index);
        ParameterBuffer* entry = buffers[index];
        if (!entry->hasCopies)
            return entry->data;
        // A current copy, one already refreshed in this call, or nothing to copy: no work.
        const unsigned long c = voice < entry->copyCount ? voice : 0;
        if ((entry->cleanLength[c] >= blockLength && !refreshEveryCall) || entry->copied[c] || entry->data == nullptr)
            return entry->copies[c];
        return refreshedCopy(entry, voice);
    }
    float* operator[](unsigned long index) { return readBuffer(0, index); }
    // Once, before the first render call.
    void setModulatedParameters(std::vector<ParameterElement> elements, unsigned long voiceCount);
    float getModulatedValue(ParameterElement element, unsigned long frame);
    void setLastPlayedVoice(unsigned long voice) { lastPlayedVoice = voice; }
    bool isParameterModulatedPerVoice(unsigned long index);

    std::vector<ParameterBuffer*> buffers;
    // Copies every copy afresh at its first use in a call, current or not: the full work, to
    // check that leaving current copies alone changes nothing.
    bool refreshEveryCall = false;
    unsigned long voiceCount = 0;
    unsigned long lastPlayedVoice = 0;
    unsigned long blockLength = 0;

private:
    // The entry's copy for `voice`, refreshed when this render call has not used it yet.
    float* refreshedCopy(ParameterBuffer* entry, unsigned long voice);
    // getBuffer's slow path: grows the list or refreshes the copy, then marks it written.
    float* writableCopy(unsigned long voice, unsigned long index);

    // Entries with copies, whose flags every render call resets.
    std::vector<ParameterBuffer*> copiedEntries;
    // The flags raised since the last reset, so a call resets only those; when more were raised
    // than it holds (a flag reset and raised again within a call), every entry's flags are reset.
    std::vector<bool*> raisedFlags;
    bool raisedFlagsOverflow = false;
    // Entries made up front so that growing `buffers` in a render call does not allocate.
    static constexpr unsigned long kReservedEntries = 128;
    std::vector<ParameterBuffer*> spare;
};
