/*
 * Builds CSV text from the inside out: a field is quoted where needed, fields are joined into a
 * line, and lines into a table, all under one CsvFormat.
 */
#include "record/production_csv.h"

namespace tarkelo {

CsvFormat CsvFormatFor(NumberFormat format) {
    const char mark = format.decimalSeparator;
    return {mark == ',' ? ';' : ',', mark};
}

std::string CsvField(std::string_view text, const CsvFormat& format) {
    // The separator in use decides: "3,5" stays bare between semicolons but is quoted between
    // commas. A quoted a"b becomes "a""b".
    if (text.find_first_of(std::string{format.separator, '"', '\r', '\n'}) ==
        std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvLine(const std::vector<std::string>& fields, const CsvFormat& format) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The separator goes before every field but the first, so an empty field keeps its column:
        // a, nothing, b gives a;;b.
        if (i > 0)
            line += format.separator;
        line += CsvField(fields[i], format);
    }
    line += "\r\n";
    return line;
}

std::string CsvTable(const std::vector<std::string>& header,
                     const std::vector<std::vector<std::string>>& rows, const CsvFormat& format) {
    std::string table = CsvLine(header, format);
    for (const std::vector<std::string>& row : rows) table += CsvLine(row, format);
    return table;
}

}  // namespace tarkelo
