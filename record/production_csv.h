#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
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

// A CSV file read back by the same rules, from a spreadsheet of any locale: the separator is ';'
// when the header (the first line) holds one, else ','; a UTF-8 byte order mark before it is
// passed over. Each row comes with the line it starts on, from 1; blank lines are passed over. A
// quote left open is refused with the line it opened on.
struct CsvRow {
    int line = 0;
    std::vector<std::string> fields;
};
Result<std::vector<CsvRow>> ReadCsv(std::string_view text);

}  // namespace tarkelo
