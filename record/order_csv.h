#pragma once

#include <QSqlDatabase>
#include <string>
#include <vector>

#include "core/result.h"
#include "job/number_format.h"

namespace tarkelo {

// The CSV files of the article library and of the orders, read and written by the rules of the
// record's other CSV files (record/production_csv.h): ';' or ',' between fields, told from the
// header.
//
// Articles: artikl;nazev;uloha;a;b;delka;K1;e;f;takt_s;kontrola. `uloha` is a job file, its path
// relative to the CSV file's folder (or absolute), whose text is copied into the article; it is
// read by the rule of every file the program keeps (core/file_trust.h), so another user's file in
// a public folder is refused. An empty field text leaves that field as it is; takt_s (the ideal
// time per piece in seconds) may be empty and takes ',' or '.' as its decimal mark; kontrola
// (whether the first piece is checked) is 1/0 or ano/ne, yes when empty.
//
// Orders: zakazka;artikl;kusu;termin;poznamka, the last two optional (empty, or the columns left
// out of the header). An order's article must be in the record and not retired.
//
// An import is all or nothing: the first bad row is named by its line ("radek 4: kusu neni
// cislo") and nothing of the file is kept. A number the record already has, or one the file gives
// twice, is refused by name.

// The header an article file has, from the table of parameter fields.
std::vector<std::string> ArticleCsvHeader();

// The articles of the CSV file at `csvPath` added to the record; how many.
Result<int> ImportArticles(QSqlDatabase& db, const std::string& csvPath);
// The orders of the CSV file at `csvPath` added to the record, each waiting; how many.
Result<int> ImportOrders(QSqlDatabase& db, const std::string& csvPath);

// Every article offered for new orders (not retired) written to the CSV file at `csvPath` in the
// locale's conventions (`format`), each job beside it in a folder named after the file
// ("artikly.csv" puts them in "artikly_ulohy/"), so that the file imports again as it is. How
// many articles.
Result<int> ExportArticles(QSqlDatabase& db, const std::string& csvPath, NumberFormat format);

}  // namespace tarkelo
