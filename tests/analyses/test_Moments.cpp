// The shared moments accumulator against statistics derived exactly from
// integer-scaled data.
#include "Exact.h"
#include "engine/Moments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <string>
#include <vector>

using namespace atest;

namespace {

// Agreement to `digits` significant digits; a value expected to be 0 (the
// skewness of symmetric data) is held to the same digits of 1.
::testing::AssertionResult Agrees(long double expected, double actual, int digits, bool zeroScaleOne = false) {
    long double scale = std::fabs(expected);
    if (zeroScaleOne && scale < 1) scale = 1;
    long double tol = std::pow(10.0L, -digits) * scale;
    if (std::fabs(expected - static_cast<long double>(actual)) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(18) << "expected " << expected << ", got " << actual
                                         << " (" << digits << " digits)";
}

struct DataSet {
    std::string name;
    std::vector<long long> N; // values N / 10^scale
    int scale;
    std::vector<long long> w; // empty: unweighted
    int meanDigits, spreadDigits, shapeDigits;
};

// Test names and failure messages show the data set by its name.
void PrintTo(const DataSet& d, std::ostream* os) { *os << d.name; }

std::vector<long long> arithmetic(long long first, long long step, int count) {
    std::vector<long long> v;
    for (int i = 0; i < count; ++i) v.push_back(first + step * i);
    return v;
}

// Squares of 0 .. count-1 (skewed) added to a large base.
std::vector<long long> skewed(long long base, int count) {
    std::vector<long long> v;
    for (long long i = 0; i < count; ++i) v.push_back(base + i * i);
    return v;
}

std::vector<DataSet> dataSets() {
    std::vector<DataSet> sets;
    // 1000000.1, 1000000.2, ..., 1000100.1: the data on which raw power sums
    // lose the standard deviation entirely.
    sets.push_back({"MillionPointOneSteps", arithmetic(10000001, 1, 1001), 1, {}, 12, 12, 9});
    // Mean 10^8 times the spread: 100000000.001 + k/1000.
    sets.push_back({"MeanHundredMillionTimesSpread", arithmetic(100000000001LL, 1, 1001), 3, {}, 12, 10, 7});
    // Skewed data far from 0: 12345678.9 + k²/10.
    sets.push_back({"SkewedLargeOffset", skewed(123456789, 300), 1, {}, 12, 11, 8});
    // The first value lies far out: the provisional mean is no guide.
    {
        std::vector<long long> v = arithmetic(1000000, 1, 400);
        v.insert(v.begin(), 0);
        sets.push_back({"FirstValueFarOut", v, 0, {}, 12, 11, 8});
    }
    // Integer weights on a skewed set.
    sets.push_back({"Weighted", {10000001, 10000002, 10000003, 10000007, 10000020}, 1, {3, 1, 4, 1, 5}, 12, 12, 9});
    // Negative values and a mean near zero.
    sets.push_back({"AroundZero", {-35, -12, 0, 4, 4, 9, 31, 75}, 2, {}, 12, 12, 10});
    // MeanOfManyValuesIsTheirSumOverTheirWeightNotTheDriftOfItsUpdates:
    // -50 .. 50 in a scrambled order ((37·i mod 101) − 50), ten times over,
    // then -50: the mean -50/1011 is small against the values, and a mean
    // updated value by value drifted from it in its thirteenth digit.
    {
        std::vector<long long> v;
        for (long long i = 0; i < 1011; ++i) v.push_back(37 * i % 101 - 50);
        sets.push_back({"MeanNearZeroAgainstTheSpread", v, 0, {}, 14, 12, 9});
    }
    return sets;
}

} // namespace

class MomentsTest : public ::testing::TestWithParam<DataSet> {};

TEST_P(MomentsTest, AgreesWithExactArithmetic) {
    const DataSet& d = GetParam();
    ExactStats e = Exact(d.N, d.scale, d.w);
    ASSERT_TRUE(e.exact);
    Moments m;
    const double s = static_cast<double>(Pow10(d.scale));
    for (std::size_t i = 0; i < d.N.size(); ++i)
        m.Add(static_cast<double>(d.N[i]) / s, d.w.empty() ? 1.0 : static_cast<double>(d.w[i]));

    EXPECT_EQ(m.Count(), static_cast<int>(d.N.size()));
    EXPECT_EQ(m.SumW(), static_cast<double>(e.W));
    EXPECT_TRUE(Agrees(e.mean, m.Mean(), d.meanDigits));
    EXPECT_TRUE(Agrees(e.sum, m.Sum(), 12));
    EXPECT_TRUE(Agrees(e.sumSquares, m.SumSquares(), 12));
    EXPECT_TRUE(Agrees(e.m2, m.M2(), d.spreadDigits));
    EXPECT_TRUE(Agrees(e.varN1, m.Variance("N-1"), d.spreadDigits));
    EXPECT_TRUE(Agrees(e.varN, m.Variance("N"), d.spreadDigits));
    EXPECT_TRUE(Agrees(std::sqrt(e.varN1), m.StdDev("N-1"), d.spreadDigits));
    ASSERT_TRUE(m.Skewness().has_value());
    ASSERT_TRUE(m.Kurtosis().has_value());
    EXPECT_TRUE(Agrees(e.skewness, *m.Skewness(), d.shapeDigits, true));
    EXPECT_TRUE(Agrees(e.kurtosis, *m.Kurtosis(), d.shapeDigits, true));
    EXPECT_EQ(m.Min(), static_cast<double>(e.min));
    EXPECT_EQ(m.Max(), static_cast<double>(e.max));
}

INSTANTIATE_TEST_SUITE_P(DataSets, MomentsTest, ::testing::ValuesIn(dataSets()),
                         [](const ::testing::TestParamInfo<DataSet>& i) { return i.param.name; });

TEST(Moments, IntegerWeightsEqualRepeatedValues) {
    const std::vector<double> x = {1000000.25, 1000000.5, 1000001.75, 1000003.0};
    const std::vector<int> w = {2, 5, 1, 3};
    Moments weighted, repeated;
    for (std::size_t i = 0; i < x.size(); ++i) {
        weighted.Add(x[i], w[i]);
        for (int k = 0; k < w[i]; ++k) repeated.Add(x[i]);
    }
    EXPECT_EQ(weighted.SumW(), repeated.SumW());
    EXPECT_DOUBLE_EQ(weighted.Mean(), repeated.Mean());
    EXPECT_NEAR(weighted.Variance("N-1"), repeated.Variance("N-1"), 1e-12 * repeated.Variance("N-1"));
    EXPECT_NEAR(*weighted.Skewness(), *repeated.Skewness(), 1e-10);
    EXPECT_NEAR(*weighted.Kurtosis(), *repeated.Kurtosis(), 1e-10);
}

// MeanOfTinyValuesOfTinyWeightsKeepsItsDigits: every product w·x of values
// near 1e-300 and weights of 1e-20 is below the smallest normal double, where
// a sum of the products keeps only a few digits; the mean keeps them all.
// With equal weights the mean is the values' own: (1 + 2 + … + 9)/9 = 5, in
// the unit 1.2345678901234e-300.
TEST(Moments, MeanOfTinyValuesOfTinyWeightsKeepsItsDigits) {
    const double unit = 1.2345678901234e-300;
    for (double w : {1e-20, 1e-9, 1.0}) {
        Moments m;
        for (int k = 1; k <= 9; ++k) m.Add(k * unit, w);
        EXPECT_TRUE(Agrees(5 * static_cast<long double>(unit), m.Mean(), 14)) << "weight " << w;
    }
}

// MeanOfEqualValuesIsThatValue: the mean of values that are all equal is
// that value, whatever the weights (the closed form Σw·c / Σw = c); taken as
// Σwx / W the products and the sum round on the way.
TEST(Moments, MeanOfEqualValuesIsThatValue) {
    struct Case {
        double value;
        std::vector<double> w;
    };
    const Case cases[] = {
        {1.9, {1, 1, 1, 1, 1, 1}},      // six values: 1.8999999999999997
        {56.79, std::vector<double>(11, 1)}, // eleven: 56.789999999999992
        {-21.0, {2.6, 4.2, 1.8}},       // -21.000000000000004
        {-21.0, {3.9, 1.8}},            // -20.999999999999996
        {90.0, {47.44}},                // one value: 89.99999999999999
    };
    for (const auto& c : cases) {
        Moments m;
        for (double w : c.w) m.Add(c.value, w);
        EXPECT_EQ(m.Mean(), c.value) << std::setprecision(17) << m.Mean() << " for " << c.value << " with "
                                     << c.w.size() << " weights";
    }
}

// MeanOfWholeNumbersPast2To53IsRoundedOnce: 2^53 + a, 2^53 + b, 2^53 + c are
// exact doubles, their sum is not (a unit of 4 past 2^54), and the mean is
// the double nearest 2^53 + (a + b + c)/3: an even number here, the one of
// the two around it that lies nearer, found in whole numbers.
TEST(Moments, MeanOfWholeNumbersPast2To53IsRoundedOnce) {
    const long long base = 1LL << 53;
    const long long offsets[][3] = {
        {2, 58, 98},  // 2^53 + 52.67: 2^53 + 52, not the sum's 2^53 + 54
        {24, 68, 86}, // 2^53 + 59.33: 2^53 + 60, not 2^53 + 58
        {38, 2, 46},  // 2^53 + 28.67: 2^53 + 28, not 2^53 + 30
    };
    for (const auto& o : offsets) {
        Moments m;
        for (long long a : o) m.Add(static_cast<double>(base + a));
        const long long S = o[0] + o[1] + o[2];
        const long long below = S / 6 * 2; // the even number at or below S/3
        ASSERT_NE(S - 3 * below, 3 * (below + 2) - S) << "no tie";
        const long long nearest = S - 3 * below < 3 * (below + 2) - S ? below : below + 2;
        EXPECT_EQ(m.Mean(), static_cast<double>(base + nearest))
            << std::setprecision(17) << m.Mean() << " for 2^53 + " << nearest << " from " << o[0] << ", " << o[1]
            << ", " << o[2];
    }
}

namespace {

// The double m·2^e as an odd (or zero) whole m.
struct Dyadic {
    Int128 m = 0;
    int e = 0;
};
Dyadic ToDyadic(double v) {
    int e = 0;
    const double f = std::frexp(v, &e);
    Dyadic d{static_cast<Int128>(std::ldexp(f, 53)), e - 53};
    while (d.m != 0 && d.m % 2 == 0) {
        d.m /= 2;
        ++d.e;
    }
    return d;
}
int Bits(Int128 v) {
    int b = 0;
    for (v = v < 0 ? -v : v; v != 0; v >>= 1) ++b;
    return b;
}
// a·2^s, checked to stay within 128 bits.
Int128 Shifted(Int128 a, int s) {
    EXPECT_LT(Bits(a) + s, 126) << "case too wide for the exact check";
    return a * (Int128(1) << s);
}
// The sign of N·2^L / (D·2^M) − m·2^e, D > 0.
int CompareQuotient(Int128 N, int L, Int128 D, int M, const Dyadic& q) {
    EXPECT_LT(Bits(q.m) + Bits(D), 126) << "case too wide for the exact check";
    const Int128 rhs = q.m * D;
    const int c = std::min(L, q.e + M);
    const Int128 a = Shifted(N, L - c), b = Shifted(rhs, q.e + M - c);
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace

// MeanCountsWhatEachProductRoundedAway: Σwx / W with weights such as 0.3 or
// 47.44 is the double nearest the quotient of the exact products, not of
// their roundings (3 and 7 of weights 1 and 0.3 gave 3.9230769230769234;
// 0.1 of weight 3 and -0.3 gave 1.3877787807814457e-17, twice the mean; 0.1
// of weight 3 and three of -0.1 gave 4.6e-18 for 0). The check is exact: the
// values and weights as whole numbers times powers of two, and the mean
// between the midpoints to its neighbouring doubles.
TEST(Moments, MeanCountsWhatEachProductRoundedAway) {
    struct Case {
        std::vector<double> x, w;
    };
    const Case cases[] = {
        {{3, 7}, {1, 0.3}},
        {{0.1, 0.3}, {47.44, 1}},
        {{-192.0108, -401.7}, {3, 47.44}},
        {{-564, 705}, {0.7, 0.1}},
        {{0.1, -0.3}, {3, 1}},
        {{0.1, -0.1, -0.1, -0.1}, {3, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        Moments m;
        for (std::size_t i = 0; i < c.x.size(); ++i) m.Add(c.x[i], c.w[i]);
        const double q = m.Mean();
        // Σwx = N·2^L and W = D·2^M exactly.
        std::vector<Dyadic> products, weights;
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            const Dyadic x = ToDyadic(c.x[i]), w = ToDyadic(c.w[i]);
            products.push_back({x.m * w.m, x.e + w.e});
            weights.push_back(w);
        }
        auto total = [](const std::vector<Dyadic>& terms, int& low) {
            low = terms[0].e;
            for (const auto& t : terms) low = std::min(low, t.e);
            Int128 sum = 0;
            for (const auto& t : terms) sum += Shifted(t.m, t.e - low);
            return sum;
        };
        int L = 0, M = 0;
        const Int128 N = total(products, L), D = total(weights, M);
        const std::string text = ::testing::PrintToString(c.x) + " of weights " + ::testing::PrintToString(c.w);
        if (N == 0) {
            EXPECT_EQ(q, 0.0) << std::setprecision(17) << q << " for " << text;
            continue;
        }
        ASSERT_TRUE(std::isfinite(q) && q != 0) << text;
        // The exact mean lies between (q + below)/2 and (q + above)/2.
        for (double next : {std::nextafter(q, -INFINITY), std::nextafter(q, INFINITY)}) {
            const Dyadic a = ToDyadic(q), b = ToDyadic(next);
            const int low = std::min(a.e, b.e);
            const Dyadic mid{Shifted(a.m, a.e - low) + Shifted(b.m, b.e - low), low - 1};
            const int side = CompareQuotient(N, L, D, M, mid);
            EXPECT_TRUE(next < q ? side >= 0 : side <= 0)
                << std::setprecision(17) << q << " is not the double nearest the mean of " << text;
        }
    }
}

TEST(Moments, MeanDeviationKeptTheRoundingOfEveryUpdate) {
    // A first value K = 10^6 far from the rest (tenths from -100 to 100):
    // the mean's distance from K, near -10^6, was taken from a mean updated
    // value by value, which rounds at K's size with every value and after
    // some thousands of them was tens of units of its last place off.
    // Expected: (Σw·x − W·K)/W on the tenths as exact integers, divided once.
    const struct {
        int n;
        bool weighted;
        const char* why;
    } cases[] = {
        {20000, false, "20,000 values of weight 1"},
        {20000, true, "20,000 values of weights 1 to 4"},
    };
    for (const auto& c : cases) {
        Moments m;
        m.Add(1000000.0);
        long long W = 1, sum10 = 0; // Σw·10x less the 10^7 of K
        for (int i = 1; i < c.n; ++i) {
            const long long x10 = (i * 7919LL) % 2001 - 1000, w = c.weighted ? 1 + i % 4 : 1;
            m.Add(static_cast<double>(x10) / 10, static_cast<double>(w));
            W += w;
            sum10 += w * x10 - w * 10000000;
        }
        const long double expected = static_cast<long double>(sum10) / (10.0L * W);
        EXPECT_TRUE(Agrees(expected, m.MeanDeviation(), 16)) << c.why;
        EXPECT_TRUE(Agrees(expected * W, m.SumDeviations(), 16)) << c.why;
    }
}

TEST(Moments, GuardsOnWeightAndVariance) {
    struct Case {
        const char* name;
        std::vector<double> x;
        std::vector<double> w;
        double varN1, varN;
        bool skew, kurt;
    };
    const Case cases[] = {
        {"empty", {}, {}, 0, 0, false, false},
        {"one value", {7.5}, {1}, 0, 0, false, false},
        {"two values", {1, 3}, {1, 1}, 2, 1, false, false},
        {"three values", {1, 2, 6}, {1, 1, 1}, 7, 14.0 / 3, true, false},
        {"constant", {4, 4, 4, 4, 4}, {1, 1, 1, 1, 1}, 0, 0, false, false},
        // Four values of weight 0.5: W = 2, so no skewness.
        {"half weights", {1, 2, 3, 4}, {0.5, 0.5, 0.5, 0.5}, 2.5, 1.25, false, false},
        // Weights of 0 and below add nothing.
        {"zero weights", {1, 100, 2, -50, 3}, {1, 0, 1, -2, 1}, 1, 2.0 / 3, true, false},
    };
    for (const auto& c : cases) {
        Moments m;
        for (std::size_t i = 0; i < c.x.size(); ++i) m.Add(c.x[i], c.w[i]);
        EXPECT_DOUBLE_EQ(m.Variance("N-1"), c.varN1) << c.name;
        EXPECT_DOUBLE_EQ(m.Variance("N"), c.varN) << c.name;
        EXPECT_EQ(m.Skewness().has_value(), c.skew) << c.name;
        EXPECT_EQ(m.Kurtosis().has_value(), c.kurt) << c.name;
    }
}

TEST(Moments, DecimalDifferenceTakesTheValuesAsTyped) {
    struct Case {
        double x, k, expected;
    };
    const Case cases[] = {
        {1000000.3, 1000000.1, 0.2},              // the decimal difference, not the binary one
        {100000000.001, 100000000.0, 0.001},
        {12345.678, 12345.6789, -0.0009},
        {0.3, 0.1, 0.2},
        {-2.5, 1.25, -3.75},
        {99.9, 100.1, -0.2},                       // different decades
        {1e-20, 3e-20, 1e-20 - 3e-20},             // beyond the decimal places: the doubles' difference
        {1e30, 1e29, 1e30 - 1e29},                 // beyond the decimal range
        {1e15 + 0.125, 1e15, 0.125},               // needs more than 15 digits: the binary values count
        {5.0, 0.0, 5.0},
        {8012006001.0, 2001.0, 8012004000.0},      // more digits than a double holds at the common scale: rounded once
        {77308776.0, 426.0, 77308350.0},           // n^3 and n of 426 records
        {-77308776.0, -426.0, -77308350.0},
        // Fifteen digits each, twenty-one at the common scale: the exact
        // difference (123456.788888888210988 and -987654.3211111106789012345)
        // rounded once.
        {123456.789012345, 0.000123456789012, 123456.788888888210988},
        {-987654.321098765, 0.0000123456789012345, -987654.3211111106789012345},
        {123450000.0, -0.0000000123456789012345, 123450000.0000000123456789012345},
    };
    for (const auto& c : cases) EXPECT_EQ(Moments::DecimalDifference(c.x, c.k), c.expected) << c.x << " - " << c.k;
}
