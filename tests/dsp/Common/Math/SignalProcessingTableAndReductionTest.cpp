/*
 * Checks interpolated table reads and the reductions that turn a buffer into a few numbers:
 * extremes, peak, root mean square and zero crossings. Table tests put their data between NaN
 * margins and compare the reads with hand-worked values or with a double-precision read. Reduction
 * tests use named cases with known answers, plus random data measured against a double-precision
 * sum. Many outputs start at a marker such as -99 or 99, so a result that was not written shows up
 * as a mismatch.
 */
#include "Math/SignalProcessing.h"

#include "VectorTargets.h"

#include <cfloat>
#include <random>

namespace SP = SignalProcessing;
using quarzel::test::inf;
using quarzel::test::qnan;
using quarzel::test::testLengths;

namespace
{
// A table surrounded by NaN guards: any read outside it turns the result into NaN.
struct GuardedTable
{
    // Holds 32 NaNs, the values, then 32 more NaNs. A stray read within that margin shows even
    // when its weight is 0, because 0 times NaN is still NaN.
    std::vector<float> storage;
    unsigned long length;

    explicit GuardedTable(const std::vector<float>& values) : storage(values.size() + 64, qnan), length(values.size())
    {
        std::copy(values.begin(), values.end(), storage.begin() + 32);
    }
    // Points at the first real value, inside storage owned by this object. For an empty table it
    // points between the two margins.
    const float* data() const { return storage.data() + 32; }
};

// The table must not be empty, since size() - 1 would wrap around. For the table 10, 20, 40, -8, 5
// and position 2.75, q is 2 and the result is 40 + 0.75 * (-8 - 40) = 4.
double referenceRead(const std::vector<float>& table, float position)
{
    const double last = static_cast<double>(table.size() - 1);
    const double p = position;
    // Written as a negated comparison so that NaN lands here as well; p <= 0.0 would be false for
    // NaN and let it reach the integer conversion.
    if (!(p > 0.0)) return table.front();
    // Returning at the last entry keeps q + 1 inside the table below.
    if (p >= last) return table.back();
    const auto q = static_cast<size_t>(std::floor(p));
    return table[q] + (p - static_cast<double>(q)) * (static_cast<double>(table[q + 1]) - table[q]);
}

class TableReadTest : public quarzel::test::VectorTargetTest
{
};

class ReductionTest : public quarzel::test::VectorTargetTest
{
};
}  // namespace

TEST_P(TableReadTest, EdgePositionsClampToTheEnds)
{
    const std::vector<float> values{10.0f, 20.0f, 40.0f, -8.0f, 5.0f};
    const GuardedTable table(values);
    struct Case
    {
        float position, expected;
    };
    // Between entries the value is interpolated: 3.5 gives -8 + 0.5 * 13 = -1.5. From position 4
    // upwards, infinity included, the last entry holds; NaN goes to the first entry with the
    // negatives.
    const std::vector<Case> cases{
        {-0.5f, 10.0f},  {-1e30f, 10.0f}, {-inf, 10.0f},   {qnan, 10.0f},  {-0.0f, 10.0f}, {0.0f, 10.0f},
        {0.25f, 12.5f},  {1.5f, 30.0f},   {2.75f, 4.0f},   {3.0f, -8.0f},  {3.5f, -1.5f},  {3.999f, 4.987f},
        {4.0f, 5.0f},    {4.0001f, 5.0f}, {17.0f, 5.0f},   {1e30f, 5.0f},  {inf, 5.0f},    {FLT_MAX, 5.0f},
        {std::numeric_limits<float>::denorm_min(), 10.0f},
    };
    // Repeat so every case lands both in a vector body and in a tail.
    std::vector<float> positions;
    // There are 19 cases, an odd number, so the three copies of a case fall on different lanes of
    // a vector of four or eight.
    for (int r = 0; r < 3; ++r)
        for (const auto& c : cases) positions.push_back(c.position);
    for (const unsigned long n : {positions.size(), positions.size() - 3, 5ul, 1ul})
    {
        // The extra element is a sentinel: it must still read -99 afterwards, which shows that
        // nothing was written just past n.
        std::vector<float> out(n + 1, -99.0f);
        SP::tableRead(positions.data(), table.data(), table.length, out.data(), n);
        for (unsigned long i = 0; i < n; ++i)
        {
            const Case& c = cases[i % cases.size()];
            EXPECT_NEAR(out[i], c.expected, 1e-4f) << "position " << c.position;
        }
        EXPECT_EQ(out[n], -99.0f);
    }
}

TEST_P(TableReadTest, MatchesInterpolationOverALargeTable)
{
    // As long as the stored wavetable, so indices near the end need every float bit.
    std::vector<float> values(752640);
    for (size_t i = 0; i < values.size(); ++i) values[i] = std::sin(static_cast<float>(i) * 0.01f) * 3.0f;
    const GuardedTable table(values);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-10.0f, static_cast<float>(values.size()) + 10.0f);
    // The loop below reads the first n positions, so testLengths must not go beyond 4096.
    std::vector<float> positions(4096);
    for (auto& p : positions) p = uniform(random);
    positions[0] = static_cast<float>(values.size() - 1);
    positions[1] = static_cast<float>(values.size() - 2) + 0.5f;
    // Floats of this size are 0.0625 apart, so this is the last position before the final entry,
    // 752638.9375. It still has to interpolate, not clamp.
    positions[2] = static_cast<float>(values.size() - 1) - 0.0625f;
    for (const unsigned long n : testLengths())
    {
        SCOPED_TRACE(n);
        std::vector<float> out(n);
        SP::tableRead(positions.data(), table.data(), table.length, out.data(), n);
        for (unsigned long i = 0; i < n; ++i)
            ASSERT_NEAR(out[i], referenceRead(values, positions[i]), 4e-6) << "position " << positions[i];

        std::vector<float> inPlace(positions.begin(), positions.begin() + static_cast<long>(n));
        SP::tableRead(inPlace.data(), table.data(), table.length, inPlace.data(), n);
        EXPECT_EQ(inPlace, out);
    }
}

TEST_P(TableReadTest, ShortTablesNeverReadOutside)
{
    const std::vector<float> positions{-1.0f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 1e9f, qnan, inf, -inf, 0.9999f, 3.0f};
    // With one entry there is no neighbour to interpolate towards, so all positions must give 7.
    // With three, position 1.5 gives 9 + 0.5 * (-1 - 9) = 4.
    for (const std::vector<float>& values :
         {std::vector<float>{7.0f}, std::vector<float>{7.0f, 9.0f}, std::vector<float>{7.0f, 9.0f, -1.0f}})
    {
        SCOPED_TRACE(values.size());
        const GuardedTable table(values);
        std::vector<float> out(positions.size());
        SP::tableRead(positions.data(), table.data(), table.length, out.data(), positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_NEAR(out[i], referenceRead(values, positions[i]), 1e-5) << "position " << positions[i];
    }

    // An empty table has nothing to read: silence rather than a read before its start.
    std::vector<float> out(positions.size(), -99.0f);
    // The margins leave only NaN around the empty table, so a read near its start could not pass
    // for silence.
    const GuardedTable empty({});
    SP::tableRead(positions.data(), empty.data(), 0, out.data(), positions.size());
    for (const float v : out) EXPECT_EQ(v, 0.0f);
}

TEST_P(ReductionTest, ExtremesPeakAndIndices)
{
    struct Case
    {
        const char* name;
        std::vector<float> values;
        float max, min, peak;
        unsigned long maxIndex, minIndex;
    };
    // The maximum 2 sits at 4000 and 4001 and the earlier index must win. The minimum is the very
    // last element, so a reduction that stops short of the end misses it.
    std::vector<float> longRun(4096);
    for (size_t i = 0; i < longRun.size(); ++i) longRun[i] = std::sin(static_cast<float>(i) * 0.37f);
    longRun[4000] = 2.0f;
    longRun[4095] = -3.0f;
    longRun[4001] = 2.0f;
    // A length of 37 leaves a remainder after vectors of four or eight. The repeated extremes lie
    // far apart, and the expected indices are the earlier ones: 5 for 4 and 9 for -4.
    std::vector<float> tieEarly(37, 1.0f);
    tieEarly[5] = 4.0f;
    tieEarly[21] = 4.0f;
    tieEarly[30] = -4.0f;
    tieEarly[9] = -4.0f;
    // Peak is the largest magnitude, so "mixed" gives 7 from -7. NaN elements are skipped but
    // still count towards the indices: the 3 in "NaN ignored" is at index 9. With no usable
    // element the values and indices are all 0, as for an empty run.
    const std::vector<Case> cases{
        {"one", {-2.5f}, -2.5f, -2.5f, 2.5f, 0, 0},
        {"mixed", {3.0f, -7.0f, 5.0f, 0.0f, -1.0f}, 5.0f, -7.0f, 7.0f, 2, 1},
        {"all negative", {-3.0f, -2.0f, -9.0f, -2.0f, -4.0f, -8.0f, -6.0f, -5.0f, -7.0f}, -2.0f, -9.0f, 9.0f, 1, 2},
        {"first of ties", tieEarly, 4.0f, -4.0f, 4.0f, 5, 9},
        {"long run with late extremes", longRun, 2.0f, -3.0f, 3.0f, 4000, 4095},
        {"NaN ignored", {qnan, 1.0f, qnan, -2.0f, 0.5f, qnan, qnan, qnan, qnan, 3.0f, qnan}, 3.0f, -2.0f, 3.0f, 9, 3},
        {"infinities", {1.0f, inf, -inf, 0.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}, inf, -inf, inf, 1, 2},
        {"only NaN", {qnan, qnan, qnan}, 0.0f, 0.0f, 0.0f, 0, 0},
        {"empty", {}, 0.0f, 0.0f, 0.0f, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const unsigned long n = c.values.size();
        float hi = -99.0f, lo = -99.0f, pk = -99.0f, mm0 = -99.0f, mm1 = -99.0f, vHi = -99.0f, vLo = -99.0f;
        unsigned long iHi = 99, iLo = 99;
        SP::max(c.values.data(), &hi, n);
        SP::min(c.values.data(), &lo, n);
        SP::peak(c.values.data(), &pk, n);
        // The minimum is written through the first pointer and the maximum through the second.
        SP::minMax(c.values.data(), &mm0, &mm1, n);
        SP::max_index(c.values.data(), &vHi, &iHi, n);
        SP::min_index(c.values.data(), &vLo, &iLo, n);
        EXPECT_EQ(hi, c.max);
        EXPECT_EQ(lo, c.min);
        EXPECT_EQ(pk, c.peak);
        EXPECT_EQ(mm0, c.min);
        EXPECT_EQ(mm1, c.max);
        EXPECT_EQ(vHi, c.max);
        EXPECT_EQ(vLo, c.min);
        EXPECT_EQ(iHi, c.maxIndex);
        EXPECT_EQ(iLo, c.minIndex);
    }
}

TEST_P(ReductionTest, RootMeanSquare)
{
    std::mt19937 random(2);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> values(4096);
    for (auto& v : values) v = uniform(random);
    // The square, about 1e-60, is too small for a float and would become zero there, while the
    // double sum below keeps it.
    values[7] = 1e-30f;
    values[8] = quarzel::test::denormal(1.0f);
    for (const unsigned long n : testLengths())
    {
        SCOPED_TRACE(n);
        float out = -99.0f;
        SP::rms(values.data(), &out, n);
        double sum = 0.0;
        for (unsigned long i = 0; i < n; ++i) sum += static_cast<double>(values[i]) * values[i];
        // An empty run is defined as 0, which also avoids dividing zero by zero.
        const double want = n == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(n));
        EXPECT_LE(quarzel::test::ulpError(out, want), 1.0) << out << " vs " << want;
    }
    // A hundred squares of 0.25 sum to 25, the mean is 0.25 and its root 0.5, with no rounding on
    // the way, so the check is exact.
    const std::vector<float> constant(100, -0.5f);
    float out = 0.0f;
    SP::rms(constant.data(), &out, constant.size());
    EXPECT_EQ(out, 0.5f);
    const std::vector<float> withNaN{1.0f, qnan, 1.0f};
    SP::rms(withNaN.data(), &out, withNaN.size());
    EXPECT_TRUE(std::isnan(out));  // a broken signal must not read as a level
}

TEST_P(ReductionTest, ZeroCrossings)
{
    struct Case
    {
        const char* name;
        std::vector<float> values;
        unsigned long maxCrossings, lastIndex, count;
    };
    // A crossing is placed at the element after the sign change. In 1, 0, -1, 0, 2 the signs
    // change at index 2 and again at 3, so the last index is 3 and the count 2. Index 0 cannot be
    // a crossing, which leaves 0 free to mean that none was found. Counting ends once the limit is
    // reached: limit 3 stops at index 3 although two more changes follow.
    const std::vector<Case> cases{
        {"none", {1.0f, 2.0f, 0.5f}, 10, 0, 0},
        {"zero counts as positive", {1.0f, 0.0f, -1.0f, 0.0f, 2.0f}, 10, 3, 2},
        {"negative zero counts as positive", {-1.0f, -0.0f, -2.0f}, 10, 2, 2},
        {"stops at the limit", {1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f}, 3, 3, 3},
        {"limit above the count", {1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f}, 100, 5, 5},
        {"limit zero", {1.0f, -1.0f, 1.0f}, 0, 0, 0},
        {"one element", {-1.0f}, 5, 0, 0},
        {"empty", {}, 5, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned long last = 99, count = 99;
        SP::zero_crossings_index(c.values.data(), c.maxCrossings, &last, &count, c.values.size());
        EXPECT_EQ(last, c.lastIndex);
        EXPECT_EQ(count, c.count);
    }
}

QUARZEL_VECTOR_TARGETS(TableReadTest);
QUARZEL_VECTOR_TARGETS(ReductionTest);
