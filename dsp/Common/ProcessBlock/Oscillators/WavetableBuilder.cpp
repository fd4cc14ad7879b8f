#include "WavetableBuilder.h"

#include "Wavetables.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace VarnikDSP
{
namespace
{
using Wavetables::subTableCount;
using Wavetables::subTableLength;
using Wavetables::tableLength;

// One cycle of sin at the sub-table's sample points. sin(n x) at sample i is
// this table at (n * i) mod 1024, which keeps every partial exact.
std::vector<double> makeSineCycle()
{
    std::vector<double> cycle(subTableLength);
    const double twoPi = 6.283185307179586476925286766559;
    for (std::size_t i = 0; i < subTableLength; ++i)
        cycle[i] = std::sin(twoPi * static_cast<double>(i) / static_cast<double>(subTableLength));
    return cycle;
}

// Sub-table k = partial sum of harmonics 1 ... k. The running sum is kept in
// double precision and each sub-table is normalised to a peak of exactly 1.
// amplitude(n) returns the signed amplitude of harmonic n (0 for absent ones).
template <typename Amplitude>
std::unique_ptr<float[]> buildTable(Amplitude amplitude)
{
    const std::vector<double> cycle = makeSineCycle();
    std::unique_ptr<float[]> table(new float[tableLength]);
    std::vector<double> sum(subTableLength, 0.0);

    for (std::size_t i = 0; i < subTableLength; ++i)
        table[i] = 0.0f;

    for (std::size_t k = 1; k < subTableCount; ++k)
    {
        const double a = amplitude(k);
        if (a != 0.0)
        {
            for (std::size_t i = 0; i < subTableLength; ++i)
                sum[i] += a * cycle[(k * i) % subTableLength];
        }

        double peak = 0.0;
        for (std::size_t i = 0; i < subTableLength; ++i)
            peak = std::max(peak, std::abs(sum[i]));

        float* sub = table.get() + k * subTableLength;
        for (std::size_t i = 0; i < subTableLength; ++i)
            sub[i] = static_cast<float>(sum[i] / peak);
    }
    return table;
}
} // namespace

namespace WavetableBuilder
{
std::unique_ptr<float[]> buildTriangle()
{
    return buildTable([](std::size_t n) -> double {
        if (n % 2 == 0)
            return 0.0;
        const double sign = ((n - 1) / 2) % 2 == 0 ? 1.0 : -1.0;
        return sign / (static_cast<double>(n) * static_cast<double>(n));
    });
}

std::unique_ptr<float[]> buildSaw()
{
    return buildTable([](std::size_t n) -> double { return 1.0 / static_cast<double>(n); });
}
} // namespace WavetableBuilder
} // namespace VarnikDSP
