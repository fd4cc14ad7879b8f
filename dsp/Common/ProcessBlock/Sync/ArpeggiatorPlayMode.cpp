/*
 * Turns a play mode into a list of group indices. arpeggiatorOrder gives each figure its own case,
 * which writes the list and returns; modes without a figure, and several figures given too few
 * groups, break out to the plain ascending list at the end. The zigzag figures share walkCycle and
 * differ in their start, their moves and how they stop.
 */
#include "ArpeggiatorPlayMode.h"

#include <algorithm>
#include <utility>

namespace VarnikDSP
{

ArpeggiatorPlayMode::ArpeggiatorPlayMode(std::string newName, Mode newMode, const std::vector<PlayFlags>& newFlags,
                                         int newParameter)
    : mode(newMode), name(std::move(newName)), parameter(newParameter)
{
    // Flags combine as bits, so Reverse with ThereAndBack gives 3.
    for (auto flag : newFlags)
        flags |= flag;
}

namespace
{
void identity(int n, std::vector<int>& out)
{
    for (int i = 0; i < n; ++i)
        out.push_back(i);
}

// Starts at `start` and moves by the cyclic `moves`, appending every index visited, until the next
// index would leave 0..n-1 (or, with stopAtLast, right after appending n-1).
template <std::size_t N>
void walkCycle(int n, int start, const int (&moves)[N], bool stopAtLast, std::vector<int>& out)
{
    // The start must lie in 0..n-1, since it is appended before any check. The moves of one cycle
    // must not add up to 0, or the walk might never leave the range; the figures here each gain 1
    // per cycle.
    int i = start;
    for (std::size_t m = 0;; m = (m + 1) % N)
    {
        out.push_back(i);
        if (stopAtLast && i == n - 1)
            return;
        i += moves[m];
        if (i < 0 || i >= n)
            return;
    }
}
} // namespace

void arpeggiatorOrder(ArpeggiatorPlayMode::Mode mode, int parameter, int n, std::vector<int>& out)
{
    using PlayMode = ArpeggiatorPlayMode;
    out.clear();
    if (n <= 0)
        return;

    switch (mode)
    {
        case PlayMode::Converge:
        {
            // Five groups give 0 4 1 3 2. The second check keeps the middle index from being added
            // twice.
            int low = 0;
            int high = n - 1;
            while (low <= high)
            {
                out.push_back(low++);
                if (low <= high)
                    out.push_back(high--);
            }
            return;
        }

        case PlayMode::Walk:
        {
            // Four groups give 0 2 1 3.
            static constexpr int moves[] = {2, -1};
            walkCycle(n, 0, moves, true, out);
            return;
        }

        case PlayMode::Climb:
            // Four groups give 0 1 2 1 2 3. The return inside the inner loop is the only way out,
            // and it can cut a run short.
            for (int start = 0;; ++start)
                for (int d = 0; d < 3; ++d)
                {
                    out.push_back(start + d);
                    if (start + d == n - 1)
                        return;
                }

        case PlayMode::Pinky:
            // A single group would leave the loop below without output, so it takes the plain list
            // instead.
            if (n < 2)
                break;
            for (int i = 0; i < n - 1; ++i)
            {
                out.push_back(i);
                out.push_back(n - 1);
            }
            return;

        case PlayMode::Thumb:
            if (n < 2)
                break;
            // Four groups give 0 1 0 2 0 3.
            for (int i = 1; i < n; ++i)
            {
                out.push_back(0);
                out.push_back(i);
            }
            return;

        case PlayMode::Trance:
        {
            const int p = parameter;
            // The top note needs an index of its own above the fixed ones. With p = 2 and four
            // groups the order is 0 1 2 0 1 3.
            if (p < 0 || n <= p)
                break;
            for (int top = p; top < n; ++top)
            {
                for (int i = 0; i < p; ++i)
                    out.push_back(i);
                out.push_back(top);
            }
            return;
        }

        case PlayMode::TranceUp:
        {
            // Each figure moves the top by p - 1, so below 2 it would never reach the end.
            const int p = parameter;
            if (p < 2 || n <= p)
                break;
            int c = p;
            for (;;)
            {
                out.push_back(0);
                // Steps back one so that each run starts on the top of the previous one: p = 2
                // with four groups gives 0 1 2 0 2 3.
                --c;
                for (int i = 0; i < p; ++i)
                {
                    out.push_back(c);
                    ++c;
                    if (c >= n)
                        return;
                }
            }
        }

        case PlayMode::Sandoreth:
        {
            static constexpr int offsets[] = {0, 1, -1, -2};
            // Starting at 2 keeps the -2 offset from going below 0, and the clamp holds the upper
            // end. The figure that reaches the last index is still completed, so five groups give
            // 2 3 1 0 3 4 2 1.
            for (int base = 2;; ++base)
            {
                bool reachedLast = false;
                for (int d : offsets)
                {
                    const int i = std::min(base + d, n - 1);
                    out.push_back(i);
                    reachedLast = reachedLast || i == n - 1;
                }
                if (reachedLast)
                    return;
            }
        }

        case PlayMode::Quillbeat:
        {
            // The walk starts on the index where the intro's count ended. Five groups give 0 1 0 1
            // and then 3 1 4 2.
            const int introEnd = std::min(3, n - 1);
            for (int k = 0; k <= introEnd; ++k)
                out.push_back(k % 2);
            static constexpr int moves[] = {-2, 3};
            walkCycle(n, introEnd, moves, false, out);
            return;
        }

        case PlayMode::Continue:
        {
            // Six groups give 0 2 4 1 3 5.
            static constexpr int moves[] = {2, 2, -3};
            walkCycle(n, 0, moves, true, out);
            return;
        }

        case PlayMode::Liravel:
        {
            if (n < 2)
                break;
            const int highest = n - 1;
            const int others = n - 1;
            int i = 0;
            // Four groups give 0 3 2 3 1 3.
            for (int m = 0; i >= 0 && i < others; ++m)
            {
                out.push_back(i);
                out.push_back(highest);
                i += (m % 2 == 0) ? 2 : -1;
            }
            return;
        }

        case PlayMode::Gratitude:
        {
            // The walk starts at index 1, which needs at least two groups.
            if (n < 2)
                break;
            static constexpr int moves[] = {2, 1, -3, 1, -2, 2};
            walkCycle(n, 1, moves, false, out);
            return;
        }

        case PlayMode::Ternarium:
        {
            // Five groups give 0 1 4 3 2 4 1 2; the next move would reach 5.
            static constexpr int moves[] = {1, 3, -1, -1, 2, -3};
            walkCycle(n, 0, moves, false, out);
            return;
        }

        // Sorting and shuffling have already been done on the notes, and Random picks its group at
        // each step, so the plain list is enough.
        case PlayMode::Played:
        case PlayMode::Pitch:
        case PlayMode::Random:
        case PlayMode::RandomOther:
        case PlayMode::RandomOnce:
            break;
    }

    identity(n, out);
}

} // namespace VarnikDSP
