#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace tarkelo {

// What the record accepts of an article or an order, whoever enters it (an import, the window):
// one place for the limits, so a file refused on import is refused the same way typed in.
inline constexpr std::size_t kMaxNumberLength = 64;        // an article's or an order's number
inline constexpr std::size_t kMaxNoteLength = 500;         // an order's note, an article's name
inline constexpr std::size_t kMaxFieldTextLength = 64;     // a parameter field's text
inline constexpr std::size_t kMaxJobBytes = 64u << 20;     // a job text: 64 MiB
inline constexpr long long kMaxOrderQuantity = 1'000'000;  // pieces an order asks for

// The parameter fields an article sets, by their Setup.ini keys (a, b, delka, K1, e, f): the
// fields the operator types into but the cycle count, which an order's quantity gives.
const std::vector<std::string_view>& ArticleParameterKeys();

// One article of the library. The job is copied in: a job file changed later leaves the article
// as it was imported.
struct Article {
    std::string number;
    std::string name;
    std::string jobText;  // lines ended by CR LF, as a job file holds them
    std::string jobHash;  // the fingerprint its runs show as job_hash (ArticleJobHash)
    // The parameter fields' texts the article sets, in ArticleParameterKeys' order; a field it
    // leaves as it is has none.
    std::vector<std::pair<std::string, std::string>> parameters;
    std::optional<double> idealPieceSeconds;
    bool firstPieceCheck = true;
    bool retired = false;  // kept for its runs' history, offered for no new order
    bool operator==(const Article&) const = default;
};

// The fingerprint a run of this job text records: that of the lines "Start" takes from the
// editor holding it.
std::string ArticleJobHash(std::string_view jobText);

// A decimal number with ',' or '.' as its mark ("12,5", "12.5", "12"): an ideal time per piece as
// a CSV file or the operator gives it. None for anything else.
std::optional<double> DecimalNumber(std::string text);

// Why the article cannot be kept (a number missing or too long, a name, job or field text too
// long, an unknown field key, a time per piece not above 0), in the operator's words.
Result<void> CheckArticle(const Article& article);

// The steps the article and order tables share: an operator's text as the record keeps it, and
// a statement's failure in the database's words.
QString RecordBytes(const std::string& text);
Failure<std::string> QueryFailure(const QSqlQuery& query);

// Runs `step` in one transaction: committed when it succeeds, rolled back when it fails.
Result<void> InTransaction(QSqlDatabase& db, const std::function<Result<void>()>& step);

// Adds an article (its jobHash computed here) inside the caller's transaction; a number already
// present is refused by name.
Result<void> InsertArticle(QSqlDatabase& db, const Article& article);
// The same in a transaction of its own.
Result<void> AddArticle(QSqlDatabase& db, const Article& article);
// Replaces everything of the article `article.number` but whether it is retired.
Result<void> UpdateArticle(QSqlDatabase& db, const Article& article);
// The article stays, offered for no new order.
Result<void> RetireArticle(QSqlDatabase& db, const std::string& number);

// The article of that number, retired or not; a failure naming it when there is none.
Result<Article> FindArticle(QSqlDatabase& db, const std::string& number);
// Every article by number, the retired ones only when asked for.
Result<std::vector<Article>> ReadArticles(QSqlDatabase& db, bool withRetired);

// The article of that number in the record at `recordPath`, opened to read: what the dry run of
// an article runs. Needs a QCoreApplication (the SQL driver).
Result<Article> ReadArticleOfRecord(const std::string& recordPath, const std::string& number);

// Whether the record holds the article library yet: a file of an older version, opened to read,
// has none (and so no articles and no orders).
bool HasArticleTables(QSqlDatabase& db);

}  // namespace tarkelo
