/*
 * Turns one call's samples into an ascending list of trigger positions that lookups then read. The
 * list is rebuilt on every call, while the last sample is carried over in crossing mode so that an
 * edge between two calls still counts.
 */
#include "ProcessBlock/Analysis/TriggerFinder.h"

#include <algorithm>

#include "Math/SignalProcessing.h"
#include "ProcessBlock/ProcessBlock.h"

TriggerFinder::TriggerFinder(FinderMethod finderMethod, bool isUnipolar)
    : unipolar(isUnipolar), method(finderMethod), shifted(kMaxBlockFrames, 0.0f)
{
    // A call of at most kMaxBlockFrames samples cannot fire more often than that.
    indices.reserve(kMaxBlockFrames);
}

const std::vector<uint64_t>& TriggerFinder::processTriggerIndices(float* signal, unsigned long n)
{
    indices.clear();
    if (signal == nullptr || n == 0)
        return indices;
    // Samples past this cap are not examined; shifted has no room for more.
    n = std::min(n, kMaxBlockFrames);

    if (method == maximumIndex)
    {
        unsigned long k = 0;
        while (k < n)
        {
            // Each round takes the maximum of what remains: 0.2, 0.9, 0.1, 0.5 gives 1, then 3.
            float value = 0.0f;
            unsigned long index = 0;
            SignalProcessing::max_index(signal + k, &value, &index, n - k);
            // Written negated so that a NaN also ends the search.
            if (!(value > 0.0f))
                break;
            k += index;
            indices.push_back(k);
            ++k;
        }
        return indices;
    }

    const float* s = signal;
    if (unipolar)
    {
        SignalProcessing::add_s(signal, -0.5f, shifted.data(), n);
        s = shifted.data();
    }

    if (lastValue < 0.0f && s[0] >= 0.0f)
        indices.push_back(0);

    unsigned long k = 0;
    while (k < n)
    {
        unsigned long last = 0;
        unsigned long count = 0;
        SignalProcessing::zero_crossings_index(s + k, 1, &last, &count, n - k);
        if (count == 0)
            break;
        k += last;
        // Falling crossings move k on but are not listed.
        if (s[k] >= 0.0f)
            indices.push_back(k);
    }
    // Kept after the 0.5 shift, so the next call compares like with like.
    lastValue = s[n - 1];
    return indices;
}

bool TriggerFinder::isIndexTriggered(unsigned long index) const
{
    return std::binary_search(indices.begin(), indices.end(), static_cast<uint64_t>(index));
}
