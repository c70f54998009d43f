// Student's t distribution for a whole number of degrees of freedom: its distribution
// function and quantiles, as the intervals of a fitted line need them.
#pragma once

namespace varnodek::rounds {

// Up to this many degrees of freedom the distribution function is the closed sum below;
// beyond it the quantile comes from the Cornish-Fisher expansion about the normal one,
// whose error there is below 1e-12.
inline constexpr int kStudentSeriesMaxDegrees = 1000;

// P(T <= t) for T with df >= 1 degrees of freedom. With θ = atan(t / √df), P(|T| < t) is the
// finite sum (Abramowitz and Stegun 26.7.3 and 26.7.4)
//   df odd:  (2/π) (θ + sin θ (cos θ + 2/3 cos³θ + (2·4)/(3·5) cos⁵θ + ... + cos^(df-2) θ term))
//   df even: sin θ (1 + 1/2 cos²θ + (1·3)/(2·4) cos⁴θ + ... + cos^(df-2) θ term)
// NaN for df < 1 or a NaN t.
double studentTCdf(double t, int degreesOfFreedom);

// The t with P(T <= t) = probability, for 0 < probability < 1: found by bisection on the
// distribution function above (to the last bits of a double), or for more than
// kStudentSeriesMaxDegrees degrees by the expansion. NaN outside that domain.
double studentTQuantile(double probability, int degreesOfFreedom);

}  // namespace varnodek::rounds
