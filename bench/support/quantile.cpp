/*
 * Sorts its own copy of the values and picks by rank, so the caller's order stays untouched.
 */
#include "quantile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace tarkelo::bench {

double Quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double clamped = std::clamp(q, 0.0, 1.0);
    // Five values at q = 0.5 give ceil(2.5) = 3, so index 2; q = 0 gives rank 0, raised to 1
    // below.
    const auto rank =
        static_cast<std::size_t>(std::ceil(clamped * static_cast<double>(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

double Median(std::vector<double> values) {
    return Quantile(std::move(values), 0.5);
}

Summary Summarise(std::vector<double> values) {
    if (values.empty())
        return {};
    const auto [min, max] = std::minmax_element(values.begin(), values.end());
    // Copies both extremes before the move, which leaves the iterators unusable.
    Summary summary{0, *min, *max};
    summary.median = Median(std::move(values));
    return summary;
}

}  // namespace tarkelo::bench
