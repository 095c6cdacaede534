#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "job/number_format.h"

namespace tarkelo {

// CSV as a spreadsheet of the user's locale reads it: where the decimal mark is a comma the fields
// are separated by ';' (a comma would split every number), else by ','. A field holding the
// separator, a quote or a line break is quoted, its quotes doubled; lines end in CR LF.
struct CsvFormat {
    char separator = ';';
    char decimalMark = ',';
};
CsvFormat CsvFormatFor(NumberFormat format);

std::string CsvField(std::string_view text, const CsvFormat& format);
std::string CsvLine(const std::vector<std::string>& fields, const CsvFormat& format);
// A table: the header line, then one line per row.
std::string CsvTable(const std::vector<std::string>& header,
                     const std::vector<std::vector<std::string>>& rows, const CsvFormat& format);

}  // namespace tarkelo
