#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarkelo {

// A table for the terminal: columns laid out in fixed widths, two spaces apart, the first
// `leftColumns` to the left, the numbers to the right; the header line, then one line per row.
std::string TextTable(const std::vector<std::string>& header,
                      const std::vector<std::vector<std::string>>& rows, std::size_t leftColumns);

}  // namespace tarkelo
