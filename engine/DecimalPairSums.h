#pragma once
// The sums of a pair of fields, X and Y, taken about the pair's own first
// record: a large common offset costs no digits. The deviations are taken on
// the values' decimal forms (Moments::Origin), so that x − a does not round
// one way for X and another for Y where they lie in different binary ranges
// (ten records of tenths and Y = X + 0.03 would give a mean difference of
// -0.02999999999954525). A Y of a record without this X is no part of the
// pair.
#include "engine/CrossProducts.h"
#include "engine/Moments.h"

class DecimalPairSums {
public:
    void Clear();
    void Add(double x, double y, double w);
    CrossProducts::Pair Pair() const { return m_xy.PairOf(0, 1); }
    // The origins: the pair's first X and Y (0 before any record).
    double OriginX() const noexcept { return m_kx.Value(); }
    double OriginY() const noexcept { return m_ky.Value(); }

private:
    CrossProducts m_xy{2};
    Moments::Origin m_kx, m_ky;
};
