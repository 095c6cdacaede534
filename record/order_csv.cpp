/*
 * Moves articles and orders between CSV files and the record. An import first reads and checks the
 * shape of the whole table in ReadTable, then turns row after row into an Article or Order and
 * inserts it, all in one transaction that the first bad row ends. Errors get their line number in
 * the row loop and the file's path further out. An export goes the other way and writes a job file
 * for each article before the CSV file that names them. ArticleCsvHeader sets the column order for
 * both directions, so the field indexes in ArticleOfRow and the cells pushed in ExportArticles
 * must follow it.
 */
#include "record/order_csv.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "core/file_content.h"
#include "core/file_io.h"
#include "core/file_trust.h"
#include "job/job_file.h"
#include "record/articles.h"
#include "record/orders.h"
#include "record/production_csv.h"

namespace tarkelo {

namespace {

const std::vector<std::string> kOrderHeader{"zakazka", "artikl", "kusu", "termin", "poznamka"};
constexpr std::size_t kOrderRequiredColumns = 3;  // termin and poznamka may be left out

std::string Joined(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& field : fields) text += (text.empty() ? "" : ";") + field;
    return text;
}

std::string AtLine(int line, const std::string& why) {
    return "radek " + std::to_string(line) + ": " + why;
}

// The CSV file's rows after its header, once the header is `header` (or its first `required`
// columns or more); `columns` is how many it has.
Result<std::vector<CsvRow>> ReadTable(const std::string& csvPath,
                                      const std::vector<std::string>& header, std::size_t required,
                                      std::size_t& columns) {
    FileError error;
    const std::optional<std::string> text = ReadFileAsAsked(csvPath, error);
    if (!text)
        return Failure{csvPath + ": " + error.text};
    Result<std::vector<CsvRow>> rows = ReadCsv(*text);
    if (!rows)
        return Failure{csvPath + ": " + rows.error()};
    // An empty file has no front row to look at; it gives an empty header, which the check below
    // refuses because both callers require at least three columns.
    const std::vector<std::string> given =
        rows->empty() ? std::vector<std::string>{} : rows->front().fields;
    columns = given.size();
    // The names must match in order from the first column: "zakazka;artikl;kusu" fits the order
    // header, "zakazka;kusu;artikl" does not. The upper size bound has to be tested before
    // std::equal, which reads as many names from `header` as `given` has.
    const bool fits = given.size() >= required && given.size() <= header.size() &&
                      std::equal(given.begin(), given.end(), header.begin());
    if (!fits)
        return Failure{csvPath + ": " + AtLine(1, "hlavicka neni " + Joined(header))};
    rows->erase(rows->begin());
    // A row may leave out the optional columns at its end, as a spreadsheet leaves empty cells.
    for (const CsvRow& row : *rows) {
        // With an order header of four columns a row may have 3 or 4 fields. For articles every
        // column is required, so each row has exactly the header's count, and ArticleOfRow relies
        // on that when it indexes without checks.
        if (row.fields.size() > columns || row.fields.size() < std::min(required, columns)) {
            return Failure{csvPath + ": " +
                           AtLine(row.line, std::to_string(row.fields.size()) + " poli misto " +
                                                std::to_string(columns))};
        }
    }
    return rows;
}

// to_chars writes the shortest digits that read back as the same value, with '.' whatever the
// locale, and the mark is swapped afterwards: 12.5 with ',' becomes "12,5".
std::string DecimalText(double value, char mark) {
    char buffer[64];
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // The buffer's content is unspecified when to_chars fails, so a failure gives an empty text.
    std::string text(buffer, ec == std::errc{} ? ptr : buffer);
    for (char& c : text) {
        if (c == '.')
            c = mark;
    }
    return text;
}

// The comparison is exact, so "Ano" or " 1" gives nullopt, which the caller reports instead of
// falling back to a default.
std::optional<bool> YesOrNo(const std::string& text) {
    if (text.empty() || text == "1" || text == "ano")
        return true;
    if (text == "0" || text == "ne")
        return false;
    return std::nullopt;
}

// The whole text must be the number: "12,5" and "12 " stop before the end and give nullopt, as
// does a value too large for long long. A minus sign is accepted, so "-3" passes here and is
// refused later by CheckOrder's range.
std::optional<long long> WholeNumber(const std::string& text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end)
        return std::nullopt;
    return value;
}

// The job file a row names: relative to the CSV file's folder unless absolute, read by the rule
// of every file the program keeps, its line breaks made CR LF as the editor saves them.
Result<std::string> JobOfRow(const std::string& csvPath, const std::string& uloha) {
    if (uloha.empty())
        return Failure{std::string("uloha chybi")};
    const std::filesystem::path named(uloha);
    // For "/data/artikly.csv" the name "ulohy/a.txt" becomes "/data/ulohy/a.txt"; the working
    // directory plays no part unless csvPath itself is relative.
    const std::string path = named.is_absolute()
                                 ? uloha
                                 : (std::filesystem::path(csvPath).parent_path() / named).string();
    // The rule first: a refused file is not even looked at for its size.
    if (Result<void, FileError> trusted = CheckFileTrust(path); !trusted)
        return Failure{"uloha " + uloha + ": " + trusted.error().text};
    struct stat info {};
    // A failing stat is not reported here; the read below then gives the reason.
    if (::stat(path.c_str(), &info) == 0 && static_cast<std::size_t>(info.st_size) > kMaxJobBytes)
        return Failure{"uloha " + uloha + " je vetsi nez 64 MiB"};
    FileError error;
    const std::optional<std::string> text = ReadRegularFile(path, error);
    if (!text)
        return Failure{"uloha " + uloha + ": " + error.text};
    return NormalizeLineBreaks(*text);
}

// Fields 0 to 2 are fixed, the parameters follow in the order of ArticleParameterKeys, and the
// last two come after them: with six keys takt_s is field 9 and kontrola field 10. CheckArticle
// runs before the job file is read, so it sees an empty jobText.
Result<Article> ArticleOfRow(const std::string& csvPath, const CsvRow& row) {
    const std::vector<std::string>& f = row.fields;
    Article article;
    article.number = f[0];
    article.name = f[1];
    const std::vector<std::string_view>& keys = ArticleParameterKeys();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // An empty field adds no entry at all, and ExportArticles writes a missing entry as an
        // empty field again.
        if (!f[3 + k].empty())
            article.parameters.emplace_back(std::string(keys[k]), f[3 + k]);
    }
    const std::string& takt = f[3 + keys.size()];
    if (!takt.empty()) {
        article.idealPieceSeconds = DecimalNumber(takt);
        if (!article.idealPieceSeconds || *article.idealPieceSeconds <= 0)
            return Failure{"takt_s " + takt + " neni kladne cislo"};
    }
    const std::optional<bool> check = YesOrNo(f[4 + keys.size()]);
    if (!check)
        return Failure{"kontrola " + f[4 + keys.size()] + " neni 1, 0, ano ani ne"};
    article.firstPieceCheck = *check;
    // The number's own faults come before a job file that is not there.
    if (Result<void> checked = CheckArticle(article); !checked)
        return Failure{checked.error()};
    Result<std::string> job = JobOfRow(csvPath, f[2]);
    if (!job)
        return Failure{job.error()};
    article.jobText = std::move(*job);
    return article;
}

// The name a number's job file gets: letters, digits, '.', '-' and '_' kept, anything else '_',
// never one taken already.
std::string JobFileName(const std::string& number, std::set<std::string>& taken) {
    std::string base;
    for (const char c : number) {
        // A '.' is kept only after the first character, so that no name starts with one: ".a"
        // becomes "_a". The test goes byte by byte, so a letter of two bytes in UTF-8 becomes
        // "__".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                           (c == '.' && !base.empty());
        base += plain ? c : '_';
    }
    std::string name = base + ".txt";
    // The insert both tests and reserves the name. Numbers "A/1" and "A_1" share the base "A_1",
    // so the first gets "A_1.txt" and the second "A_1-2.txt".
    for (int n = 2; !taken.insert(name).second; ++n) name = base + "-" + std::to_string(n) + ".txt";
    return name;
}

}  // namespace

std::vector<std::string> ArticleCsvHeader() {
    std::vector<std::string> header{"artikl", "nazev", "uloha"};
    for (std::string_view key : ArticleParameterKeys()) header.emplace_back(key);
    header.insert(header.end(), {"takt_s", "kontrola"});
    return header;
}

Result<int> ImportArticles(QSqlDatabase& db, const std::string& csvPath) {
    const std::vector<std::string> header = ArticleCsvHeader();
    std::size_t columns = 0;
    Result<std::vector<CsvRow>> rows = ReadTable(csvPath, header, header.size(), columns);
    if (!rows)
        return Failure{rows.error()};
    int added = 0;
    Result<void> done = InTransaction(db, [&]() -> Result<void> {
        std::map<std::string, int> seen;
        for (const CsvRow& row : *rows) {
            // A repeat within the file is caught before the insert so that the message can name
            // the earlier line; emplace leaves the first entry in place, and at->second is its
            // line.
            if (const auto [at, fresh] = seen.emplace(row.fields[0], row.line); !fresh) {
                return Failure{AtLine(row.line, "artikl " + row.fields[0] +
                                                    " je v souboru uz na radku " +
                                                    std::to_string(at->second))};
            }
            Result<Article> article = ArticleOfRow(csvPath, row);
            if (!article)
                return Failure{AtLine(row.line, article.error())};
            if (Result<void> put = InsertArticle(db, *article); !put)
                return Failure{AtLine(row.line, put.error())};
            ++added;
        }
        return {};
    });
    // `added` counts inside the transaction and is returned only once that has succeeded.
    if (!done)
        return Failure{csvPath + ": " + done.error()};
    return added;
}

Result<int> ImportOrders(QSqlDatabase& db, const std::string& csvPath) {
    std::size_t columns = 0;
    Result<std::vector<CsvRow>> rows =
        ReadTable(csvPath, kOrderHeader, kOrderRequiredColumns, columns);
    if (!rows)
        return Failure{rows.error()};
    int added = 0;
    Result<void> done = InTransaction(db, [&]() -> Result<void> {
        std::map<std::string, int> seen;
        for (const CsvRow& row : *rows) {
            std::vector<std::string> f = row.fields;
            // Pads the row to five fields so that f[3] and f[4] exist: "Z1;A1;10" gets an empty
            // due date and an empty note, which CheckOrder takes as none.
            f.resize(kOrderHeader.size());
            if (const auto [at, fresh] = seen.emplace(f[0], row.line); !fresh) {
                return Failure{AtLine(row.line, "zakazka " + f[0] + " je v souboru uz na radku " +
                                                    std::to_string(at->second))};
            }
            const std::optional<long long> quantity = WholeNumber(f[2]);
            if (!quantity)
                return Failure{AtLine(row.line, "kusu neni cislo")};
            Order order;
            order.number = f[0];
            order.article = f[1];
            order.quantity = *quantity;
            order.due = f[3];
            order.note = f[4];
            // The quantity's range, the due date and the article are checked in there, so their
            // errors get the row's line as well.
            if (Result<void> put = InsertOrder(db, order); !put)
                return Failure{AtLine(row.line, put.error())};
            ++added;
        }
        return {};
    });
    if (!done)
        return Failure{csvPath + ": " + done.error()};
    return added;
}

Result<int> ExportArticles(QSqlDatabase& db, const std::string& csvPath, NumberFormat format) {
    Result<std::vector<Article>> articles = ReadArticles(db, /*withRetired=*/false);
    if (!articles)
        return Failure{articles.error()};
    const std::filesystem::path csv(csvPath);
    const std::string folderName = csv.stem().string() + "_ulohy";
    const std::filesystem::path folder = csv.parent_path() / folderName;
    // A folder left by an earlier export is used again, and with no articles none is made and the
    // CSV file has just its header.
    if (!articles->empty() && ::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return Failure{folder.string() + ": " + SystemError(errno).text};
    std::set<std::string> taken;
    std::vector<std::vector<std::string>> rows;
    for (const Article& article : *articles) {
        const std::string name = JobFileName(article.number, taken);
        // The job files come before the CSV file, so a failure here leaves csvPath untouched,
        // though job files already written stay.
        if (std::optional<FileError> failed =
                ReplaceFileContent((folder / name).string(), article.jobText))
            return Failure{(folder / name).string() + ": " + failed->text};
        // The path is relative to the CSV file's folder, as JobOfRow resolves it, so file and
        // folder can be moved together.
        std::vector<std::string> row{article.number, article.name, folderName + "/" + name};
        for (std::string_view key : ArticleParameterKeys()) {
            std::string text;
            for (const auto& [k, value] : article.parameters) {
                if (k == key)
                    text = value;
            }
            row.push_back(text);
        }
        row.push_back(article.idealPieceSeconds
                          ? DecimalText(*article.idealPieceSeconds, format.decimalSeparator)
                          : "");
        row.push_back(article.firstPieceCheck ? "1" : "0");
        rows.push_back(std::move(row));
    }
    if (std::optional<FileError> failed =
            ReplaceFileContent(csvPath, CsvTable(ArticleCsvHeader(), rows, CsvFormatFor(format))))
        return Failure{csvPath + ": " + failed->text};
    return static_cast<int>(articles->size());
}

}  // namespace tarkelo
