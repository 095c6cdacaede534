/*
 * Lays out a text table in two passes: one finds each column's widest cell, the next pads the
 * cells to it.
 */
#include "record/text_table.h"

#include <algorithm>

namespace tarkelo {

std::string TextTable(const std::vector<std::string>& header,
                      const std::vector<std::vector<std::string>>& rows, std::size_t leftColumns) {
    std::vector<std::size_t> widths(header.size(), 0);
    for (std::size_t c = 0; c < header.size(); ++c) widths[c] = header[c].size();
    for (const auto& row : rows) {
        // A row may be shorter than the header but not longer: widths has one entry per header
        // cell.
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    std::string text;
    auto addLine = [&](const std::vector<std::string>& cells) {
        std::string line;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // No cell exceeds its width, so this unsigned subtraction cannot wrap: width 5 and
            // "40" give three spaces.
            const std::string pad(widths[c] - cells[c].size(), ' ');
            if (c > 0)
                line += "  ";
            line += c < leftColumns ? cells[c] + pad : pad + cells[c];
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    };
    addLine(header);
    for (const auto& row : rows) addLine(row);
    return text;
}

}  // namespace tarkelo
