/*
 * Turns rows of text into CSV and CSV text back into rows. When writing, CsvFormatFor settles the
 * separator and each step builds on a smaller one: a table from lines, a line from fields, with
 * the quoting decided field by field. Reading is given no format: ReadCsv takes the separator from
 * the first line, then passes over the text once, keeping track of whether it stands inside
 * quotes.
 */
#include "record/production_csv.h"

namespace tarkelo {

CsvFormat CsvFormatFor(NumberFormat format) {
    const char mark = format.decimalSeparator;
    return {mark == ',' ? ';' : ',', mark};
}

std::string CsvField(std::string_view text, const CsvFormat& format) {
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

Result<std::vector<CsvRow>> ReadCsv(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const std::string_view header = text.substr(0, text.find_first_of("\r\n"));
    const char separator = header.find(';') != std::string_view::npos ? ';' : ',';
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    int line = 1;
    bool quoted = false;
    bool rowHasText = false;
    int quoteLine = 0;
    // A row counts once it held a character, a separator or an opening quote, so a line of just ""
    // gives one empty field while a blank line is dropped. The moved-from field and row are reset
    // before reuse.
    auto endRow = [&] {
        row.fields.push_back(std::move(field));
        field.clear();
        if (rowHasText)
            rows.push_back(std::move(row));
        row = CsvRow{};
        rowHasText = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!rowHasText && row.fields.empty() && field.empty())
            row.line = line;
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // CR LF counts as one line break, on its LF; a lone CR counts by itself.
                if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens quoting only at the start of a field; in 5"x it is an ordinary character.
        if (c == '"' && field.empty()) {
            quoted = true;
            quoteLine = line;
            rowHasText = true;
        } else if (c == separator) {
            row.fields.push_back(std::move(field));
            field.clear();
            rowHasText = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            endRow();
            ++line;
        } else {
            field += c;
            rowHasText = true;
        }
    }
    if (quoted)
        return Failure{"radek " + std::to_string(quoteLine) + ": neuzavrene uvozovky"};
    // The last row may end without a line break.
    if (rowHasText || !field.empty())
        endRow();
    return rows;
}

}  // namespace tarkelo
