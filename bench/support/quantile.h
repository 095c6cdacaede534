// Quantiles of measured times, the one rule every benchmark reports by.
#pragma once

#include <vector>

namespace tarkelo::bench {

// The q-quantile of `values` (q from 0 to 1) by the nearest rank: the smallest value that at
// least q of the values do not exceed, i.e. the ceil(q * n)-th smallest, the smallest for q = 0.
// Always one of the measured values, never an interpolation between two, so a p99 of 100 ticks is
// a tick that happened; p100 is the maximum. Returns 0 for an empty list, which the reports print
// as it stands next to their count of 0.
double Quantile(std::vector<double> values, double q);

// Quantile(values, 0.5): for an even count the lower of the two middle values.
double Median(std::vector<double> values);

struct Summary {
    double median = 0, min = 0, max = 0;
};
// The median, smallest and largest value; all 0 for an empty list.
Summary Summarise(std::vector<double> values);

}  // namespace tarkelo::bench
