/*
 * Stores articles (a number with its job text, its parameters and a few settings) in the record's
 * SQLite database and reads them back. Parameters live as key and value rows in a table of their
 * own, so storing an article touches two tables and runs inside one transaction, which ends in a
 * commit or a rollback. Content is checked before it is written, and failures travel up as
 * operator texts in the Result. Reading goes through one shared SELECT that rebuilds the articles
 * and puts their parameters in the order of the field table. An article is retired by a flag; its
 * rows stay.
 */
#include "record/articles.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/durable_write.h"
#include "job/fields.h"
#include "job/job_facts.h"
#include "job/job_text.h"
#include "record/record_database.h"

namespace tarkelo {

namespace {

std::string FromDb(const QVariant& value) {
    return value.toString().toStdString();
}

bool KnownKey(std::string_view key) {
    const auto& keys = ArticleParameterKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Values are bound by position, so their order must follow the question marks in `sql`. The query
// belongs to the caller, which can still ask it for the affected rows afterwards.
Result<void> ExecBound(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    query.prepare(sql);
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec())
        return QueryFailure(query);
    return {};
}

// Replaces the article's whole parameter set: old rows go first, so a key missing from
// `article.parameters` is gone afterwards. Call it inside a transaction; otherwise a failing
// INSERT would leave the article with the old rows deleted and part of the new ones written.
Result<void> WriteParameters(QSqlDatabase& db, const Article& article) {
    QSqlQuery query(db);
    if (Result<void> cleared =
            ExecBound(query, QStringLiteral("DELETE FROM article_parameters WHERE article = ?"),
                      {RecordBytes(article.number)});
        !cleared)
        return cleared;
    for (const auto& [key, value] : article.parameters) {
        if (Result<void> put =
                ExecBound(query,
                          QStringLiteral("INSERT INTO article_parameters (article,"
                                         " key, value) VALUES (?, ?, ?)"),
                          {RecordBytes(article.number), RecordBytes(key), RecordBytes(value)});
            !put)
            return put;
    }
    return {};
}

// A missing time becomes a typed null and so NULL in the column, which keeps "no time given" apart
// from a number; SelectArticles turns it back into an empty optional.
QVariant IdealTime(const Article& article) {
    return article.idealPieceSeconds ? QVariant(*article.idealPieceSeconds)
                                     : QVariant(QMetaType(QMetaType::Double));
}

bool ArticleExists(QSqlDatabase& db, const std::string& number) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM articles WHERE number = ?"));
    query.addBindValue(RecordBytes(number));
    return query.exec() && query.next();
}

// `where` is spliced into the SQL as it stands, so it must be fixed text from the code; anything
// variable belongs in `values`. An empty `where` takes all articles, and no match gives an empty
// vector, not a failure.
Result<std::vector<Article>> SelectArticles(QSqlDatabase& db, const QString& where,
                                            const QVariantList& values) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT number, name, job_text, job_hash, ideal_piece_s,"
                                 " first_piece_check, retired FROM articles ") +
                  where + QStringLiteral(" ORDER BY number"));
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec())
        return QueryFailure(query);
    std::vector<Article> articles;
    while (query.next()) {
        Article article;
        article.number = FromDb(query.value(0));
        article.name = FromDb(query.value(1));
        // Taken as bytes, the way it was bound on writing, so the job text passes through no text
        // decoding.
        article.jobText = query.value(2).toByteArray().toStdString();
        article.jobHash = FromDb(query.value(3));
        if (!query.value(4).isNull())
            article.idealPieceSeconds = query.value(4).toDouble();
        article.firstPieceCheck = query.value(5).toInt() != 0;
        article.retired = query.value(6).toInt() != 0;
        articles.push_back(std::move(article));
    }
    QSqlQuery parameters(db);
    parameters.prepare(
        QStringLiteral("SELECT key, value FROM article_parameters WHERE article = ?"));
    // The statement is prepared once and run again per article with its number bound anew.
    for (Article& article : articles) {
        parameters.addBindValue(RecordBytes(article.number));
        if (!parameters.exec())
            return QueryFailure(parameters);
        std::vector<std::pair<std::string, std::string>> found;
        while (parameters.next())
            found.emplace_back(FromDb(parameters.value(0)), FromDb(parameters.value(1)));
        // In the fields' order, whatever order the rows come in.
        for (std::string_view key : ArticleParameterKeys()) {
            for (const auto& pair : found) {
                if (pair.first == key)
                    article.parameters.push_back(pair);
            }
        }
    }
    return articles;
}

}  // namespace

QString RecordBytes(const std::string& text) {
    // Numbers, names and field texts are the operator's bytes; they go in as they are.
    return QString::fromUtf8(text);
}

Failure<std::string> QueryFailure(const QSqlQuery& query) {
    return Failure{query.lastError().text().toStdString()};
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The order is that of kFields; derived fields and Edit2 are not article parameters, and
// CheckArticle refuses their keys as unknown.
const std::vector<std::string_view>& ArticleParameterKeys() {
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> list;
        for (const FieldInfo& info : kFields) {
            if (!info.derived && info.field != Field::Edit2)
                list.push_back(info.settingsKey);
        }
        return list;
    }();
    return keys;
}

// The fingerprint is made from the lines JobText yields, not from the raw bytes. Insert and update
// both compute it afresh, so a `jobHash` set by the caller is ignored.
std::string ArticleJobHash(std::string_view jobText) {
    JobText text;
    text.Assign(std::string(jobText));
    return JobFingerprint(text.CopiedLines());
}

// Reports the first rule broken, in the order below. It needs no database: whether the number is
// already taken is for InsertArticle to find out.
Result<void> CheckArticle(const Article& article) {
    if (article.number.empty())
        return Failure{std::string("cislo artiklu chybi")};
    if (article.number.size() > kMaxNumberLength)
        return Failure{"cislo artiklu je delsi nez " + std::to_string(kMaxNumberLength) + " znaku"};
    if (article.name.size() > kMaxNoteLength)
        return Failure{"nazev je delsi nez " + std::to_string(kMaxNoteLength) + " znaku"};
    if (article.jobText.size() > kMaxJobBytes)
        return Failure{std::string("uloha je vetsi nez 64 MiB")};
    for (const auto& [key, value] : article.parameters) {
        if (!KnownKey(key))
            return Failure{"neznamy parametr " + key};
        if (value.size() > kMaxFieldTextLength)
            return Failure{key + " je delsi nez " + std::to_string(kMaxFieldTextLength) + " znaku"};
    }
    // Written as a negated comparison so that NaN is refused too: NaN > 0 is false, just as for 0
    // or -1.
    if (article.idealPieceSeconds && !(*article.idealPieceSeconds > 0))
        return Failure{std::string("takt_s neni kladne cislo")};
    return {};
}

// Takes a decimal comma or point: "12,5" becomes "12.5" and gives 12.5. The whole text must be
// used up, so "1,234.5" turns into "1.234.5", stops at the second point and gives nothing. The
// fixed format likewise stops "1e3" at the "e". A minus sign is accepted; ranges are the caller's
// concern.
std::optional<double> DecimalNumber(std::string text) {
    for (char& c : text) {
        if (c == ',')
            c = '.';
    }
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // from_chars also reads "inf" and "nan", hence the finite check.
    if (text.empty() || ec != std::errc{} || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Runs `step` as one unit: its failure undoes everything it wrote and is handed back unchanged.
// SQLite transactions do not nest, so `step` must not call anything that comes back here, such as
// AddArticle.
Result<void> InTransaction(QSqlDatabase& db, const std::function<Result<void>()>& step) {
    if (!db.transaction())
        return Failure{db.lastError().text().toStdString()};
    Result<void> done = step();
    if (!done) {
        db.rollback();
        return done;
    }
    if (!db.commit()) {
        // The text is copied before the rollback, which may overwrite the connection's last error.
        const std::string why = db.lastError().text().toStdString();
        db.rollback();
        return Failure{why};
    }
    // Reached after a successful commit alone; a rolled back step announces no write.
    DurableWriteDone();
    return {};
}

// Opens no transaction itself, so a caller can put several inserts into one; it must supply one,
// as the article and its parameters are separate statements.
Result<void> InsertArticle(QSqlDatabase& db, const Article& article) {
    if (Result<void> checked = CheckArticle(article); !checked)
        return checked;
    // Asked beforehand so that a duplicate gets a readable text instead of the database's
    // constraint error. A retired article still occupies its number.
    if (ArticleExists(db, article.number))
        return Failure{"artikl " + article.number + " uz existuje"};
    QSqlQuery query(db);
    if (Result<void> put = ExecBound(
            query,
            QStringLiteral("INSERT INTO articles (number, name, job_text, job_hash, ideal_piece_s,"
                           " first_piece_check, retired) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {RecordBytes(article.number), RecordBytes(article.name),
             QByteArray::fromStdString(article.jobText),
             QString::fromStdString(ArticleJobHash(article.jobText)), IdealTime(article),
             article.firstPieceCheck ? 1 : 0, article.retired ? 1 : 0});
        !put)
        return put;
    return WriteParameters(db, article);
}

Result<void> AddArticle(QSqlDatabase& db, const Article& article) {
    return InTransaction(db, [&] { return InsertArticle(db, article); });
}

// Overwrites everything but the number, which selects the row, and the retired flag:
// `article.retired` is not written, so an update neither retires an article nor brings it back.
Result<void> UpdateArticle(QSqlDatabase& db, const Article& article) {
    if (Result<void> checked = CheckArticle(article); !checked)
        return checked;
    return InTransaction(db, [&]() -> Result<void> {
        QSqlQuery query(db);
        if (Result<void> put = ExecBound(
                query,
                QStringLiteral("UPDATE articles SET name = ?, job_text = ?, job_hash = ?,"
                               " ideal_piece_s = ?, first_piece_check = ? WHERE number = ?"),
                {RecordBytes(article.name), QByteArray::fromStdString(article.jobText),
                 QString::fromStdString(ArticleJobHash(article.jobText)), IdealTime(article),
                 article.firstPieceCheck ? 1 : 0, RecordBytes(article.number)});
            !put)
            return put;
        // SQLite counts rows matched, even when the values stay the same, so anything but 1 means
        // the number is unknown. Failing here, before the parameters are written, avoids rows for
        // an article that does not exist.
        if (query.numRowsAffected() != 1)
            return Failure{"artikl " + article.number + " neexistuje"};
        return WriteParameters(db, article);
    });
}

// Retiring an article twice succeeds, since the row still matches. FindArticle goes on finding it;
// ReadArticles leaves it out unless asked.
Result<void> RetireArticle(QSqlDatabase& db, const std::string& number) {
    return InTransaction(db, [&]() -> Result<void> {
        QSqlQuery query(db);
        if (Result<void> put =
                ExecBound(query, QStringLiteral("UPDATE articles SET retired = 1 WHERE number = ?"),
                          {RecordBytes(number)});
            !put)
            return put;
        if (query.numRowsAffected() != 1)
            return Failure{"artikl " + number + " neexistuje"};
        return {};
    });
}

Result<Article> FindArticle(QSqlDatabase& db, const std::string& number) {
    Result<std::vector<Article>> found =
        SelectArticles(db, QStringLiteral("WHERE number = ?"), {RecordBytes(number)});
    if (!found)
        return Failure{found.error()};
    if (found->empty())
        return Failure{"artikl " + number + " neexistuje"};
    return std::move(found->front());
}

Result<std::vector<Article>> ReadArticles(QSqlDatabase& db, bool withRetired) {
    return SelectArticles(db, withRetired ? QString() : QStringLiteral("WHERE retired = 0"), {});
}

// Opens the record for reading just for this call and puts its path in front of lookup errors, so
// the operator sees which record was meant.
Result<Article> ReadArticleOfRecord(const std::string& recordPath, const std::string& number) {
    RecordDatabase record;
    if (!record.Open(recordPath, RecordDatabase::Mode::Read))
        return Failure{"Nelze otevrit zaznam vyroby: " + record.Error()};
    // A record without the tables gets the same answer as one lacking the number, rather than an
    // SQL error about a missing table.
    if (!HasArticleTables(record.Db()))
        return Failure{recordPath + ": artikl " + number + " neexistuje"};
    Result<Article> article = FindArticle(record.Db(), number);
    if (!article)
        return Failure{recordPath + ": " + article.error()};
    return article;
}

bool HasArticleTables(QSqlDatabase& db) {
    QSqlQuery query(db);
    return query.exec(QStringLiteral(
               "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'articles'")) &&
           query.next();
}

}  // namespace tarkelo
