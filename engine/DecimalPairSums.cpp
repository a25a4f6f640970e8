/*
 * Feeds each X, Y record to a two-variable accumulator as decimal-form deviations from the pair's
 * first record; Clear resets the origins too.
 */
#include "engine/DecimalPairSums.h"

void DecimalPairSums::Clear() {
    m_xy.Clear();
    m_kx = Moments::Origin();
    m_ky = Moments::Origin();
}

void DecimalPairSums::Add(double x, double y, double w) {
    // The first record sets both origins, so its own deviations are 0.
    if (m_xy.Count() == 0) {
        m_kx.Set(x);
        m_ky.Set(y);
    }
    const double dev[2] = {m_kx.Deviation(x), m_ky.Deviation(y)};
    // Halves for deviations beyond a double (-1.5e308 from 1.7e308).
    const double half[2] = {m_kx.HalfDeviation(x), m_ky.HalfDeviation(y)};
    m_xy.AddDeviations(dev, w, half);
}
