// The CSV files of the article library and of the orders: good files in either separator, every
// kind of bad row refusing the whole file, job files that are missing, too big or another user's,
// and an export that imports again as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "planted_files.h"
#include "record/articles.h"
#include "record/order_csv.h"
#include "record/orders.h"
#include "record/record_database.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using testing::TempDir;

// Eleven columns, so a row needs ten separators even when most of its fields are empty. The six
// from a to f are the job's parameters.
const char kArticleHeader[] = "artikl;nazev;uloha;a;b;delka;K1;e;f;takt_s;kontrola\n";
// termin and poznamka may be left out, but only from the end.
const char kOrderHeader[] = "zakazka;artikl;kusu;termin;poznamka\n";

// Gives each test an empty record and a folder with one job file, kabel.txt, next to which the CSV
// files are put.
class CsvImport : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(record_.Open(folder_.File("Vyroba.sqlite"), RecordDatabase::Mode::Write))
            << record_.Error();
        // Bare LF and no line end after the last line, so the import's handling of both can be
        // seen in the stored text.
        Put("kabel.txt", "A=a*\nB=-b*");
    }
    QSqlDatabase& db() { return record_.Db(); }
    // A file of the folder, subfolders made as needed; its path.
    std::string Put(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = folder_.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        testing::WriteBytes(path.string(), bytes);
        return path.string();
    }
    // The numbers of all articles, retired ones included, and of all orders: compared before and
    // after, it shows whether an import left anything behind.
    std::vector<std::string> Numbers() {
        const std::vector<Article> articles = *ReadArticles(db(), true);
        const std::vector<Order> orders = *ReadOrders(db());
        std::vector<std::string> numbers;
        for (const Article& article : articles) numbers.push_back(article.number);
        for (const Order& order : orders) numbers.push_back(order.number);
        return numbers;
    }

    // Declared before the record, so it is destroyed after it: the database object is gone before
    // its folder.
    TempDir folder_;
    RecordDatabase record_;
};

TEST_F(CsvImport, ArticlesInEitherSeparatorAreReadAlike) {
    // In a subfolder, since a job's path in the CSV is taken relative to the folder of the CSV.
    Put("ulohy/drat.txt", "X=delka*\r\n");
    // The byte order mark stands in a literal of its own: directly before "artikl" the escape
    // would take in the "a" as another hex digit.
    const char* const files[] = {
        // A spreadsheet of a decimal-comma locale, with its byte order mark and CR LF.
        "\xEF\xBB\xBF"
        "artikl;nazev;uloha;a;b;delka;K1;e;f;takt_s;kontrola\r\n"
        "K-1;\"Kabel; \"\"modry\"\"\";kabel.txt;7;;120;1,33;;;12,5;ano\r\n"
        "\r\n"
        "K-2;Drat;ulohy/drat.txt;;;;;;;;ne\r\n",
        // One of a decimal-point locale; takt_s either way, kontrola 1/0 and the default.
        "artikl,nazev,uloha,a,b,delka,K1,e,f,takt_s,kontrola\n"
        "K-1,\"Kabel; \"\"modry\"\"\",kabel.txt,7,,120,\"1,33\",,,12.5,\n"
        "K-2,Drat,ulohy/drat.txt,,,,,,,,0\n",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // A record for each file, as both bring the same article numbers and the second would be
        // refused as already existing. The CSV itself goes into the fixture's folder, where the
        // job files are.
        TempDir other;
        RecordDatabase fresh;
        ASSERT_TRUE(fresh.Open(other.File("Vyroba.sqlite"), RecordDatabase::Mode::Write));
        const Result<int> added = ImportArticles(fresh.Db(), Put("artikly.csv", file));
        ASSERT_TRUE(added) << added.error();
        // The first file has an empty line between its rows, which is passed over and not counted.
        EXPECT_EQ(*added, 2);
        const std::vector<Article> articles = *ReadArticles(fresh.Db(), true);
        ASSERT_EQ(articles.size(), 2u);
        EXPECT_EQ(articles[0].name, "Kabel; \"modry\"");
        // The line end inside the job became CR LF, and none was added after the last line.
        EXPECT_EQ(articles[0].jobText, "A=a*\r\nB=-b*");
        // The hash is equal for LF and CR LF and with or without a last line end, so the same job
        // saved by another editor is still the same job.
        EXPECT_EQ(articles[0].jobHash, ArticleJobHash("A=a*\nB=-b*\n"));
        // Empty fields give no parameter, and the others keep the order of the columns. "1,33"
        // stays text with its comma, while takt_s is read as a number below.
        EXPECT_EQ(articles[0].parameters, (std::vector<std::pair<std::string, std::string>>{
                                              {"a", "7"}, {"delka", "120"}, {"K1", "1,33"}}));
        EXPECT_EQ(articles[0].idealPieceSeconds, 12.5);
        // "ano" in the first file, an empty field in the second: the check is on unless the row
        // says otherwise.
        EXPECT_TRUE(articles[0].firstPieceCheck);
        EXPECT_EQ(articles[1].jobText, "X=delka*\r\n");
        EXPECT_TRUE(articles[1].parameters.empty());
        EXPECT_EQ(articles[1].idealPieceSeconds, std::nullopt);
        EXPECT_FALSE(articles[1].firstPieceCheck);
    }
}

TEST_F(CsvImport, OrdersInEitherSeparatorWithTheOptionalColumnsLeftOut) {
    // An order must name an article that exists, so one is imported first.
    ASSERT_TRUE(ImportArticles(
        db(), Put("a.csv", std::string(kArticleHeader) + "K-1;Kabel;kabel.txt;;;;;;;;\n")));
    const char* const files[] = {
        "zakazka;artikl;kusu;termin;poznamka\r\nZ-1;K-1;50;2026-04-01;\"do 12:00; urgentni\"\r\n"
        "Z-2;K-1;5;;\r\nZ-3;K-1;7\r\n",
        "zakazka,artikl,kusu,termin,poznamka\nZ-1,K-1,50,2026-04-01,\"do 12:00; urgentni\"\n"
        "Z-2,K-1,5,,\nZ-3,K-1,7\n",
        "zakazka;artikl;kusu\nZ-1;K-1;50\nZ-2;K-1;5\nZ-3;K-1;7\n",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // All files bring the same order numbers, so the orders of the previous one are removed;
        // the article stays.
        ASSERT_TRUE(InTransaction(db(), [&]() -> Result<void> {
            QSqlQuery(db()).exec(QStringLiteral("DELETE FROM orders"));
            return {};
        }));
        const Result<int> added = ImportOrders(db(), Put("zakazky.csv", file));
        ASSERT_TRUE(added) << added.error();
        EXPECT_EQ(*added, 3);
        const std::vector<Order> orders = *ReadOrders(db());
        ASSERT_EQ(orders.size(), 3u);
        EXPECT_EQ(orders[0].number, "Z-1");
        EXPECT_EQ(orders[0].quantity, 50);
        EXPECT_EQ(orders[2].number, "Z-3");
        // In the first two files Z-3 is a row of just three fields: a row may end early where only
        // optional columns follow.
        EXPECT_EQ(orders[2].due, "");
        EXPECT_EQ(orders[2].state, OrderState::Waiting);
        if (orders[0].due.empty())
            continue;  // the file without the optional columns
        EXPECT_EQ(orders[0].due, "2026-04-01");
        EXPECT_EQ(orders[0].note, "do 12:00; urgentni");
    }
}

// Each bad row: named by its line and reason, and nothing of its file kept, the good rows before
// it included.
TEST_F(CsvImport, ABadRowRefusesTheWholeFileAndSaysWhere) {
    // The record already holds what the bad rows collide with: an article in use, a retired one
    // and an order.
    ASSERT_TRUE(ImportArticles(
        db(), Put("a.csv", std::string(kArticleHeader) + "K-1;Kabel;kabel.txt;;;;;;;;\n"
                                                         "K-OLD;Stary;kabel.txt;;;;;;;;\n")));
    ASSERT_TRUE(RetireArticle(db(), "K-OLD"));
    ASSERT_TRUE(ImportOrders(db(), Put("z.csv", std::string(kOrderHeader) + "Z-1;K-1;5;;\n")));
    const std::vector<std::string> kept = Numbers();
    const std::string good = "K-2;Dobry;kabel.txt;;;;;;;;\n";
    const std::string order = "Z-2;K-1;5;;\n";
    // `rows` goes after the header of the table that `articles` selects, and `why` is how the
    // message must go on after the file's path.
    struct Case {
        bool articles;
        std::string rows;
        const char* why;
    };
    // Limits are tried just past their edge: 65 characters for 64, 501 for 500, and 0 and 1000001
    // for a quantity of 1 to 1000000.
    const Case cases[] = {
        {true, "K-3;x;kabel.txt;;;;;;;\n", "radek 2: 10 poli misto 11"},
        {true, good + ";x;kabel.txt;;;;;;;;\n", "radek 3: cislo artiklu chybi"},
        {true, good + std::string(65, 'K') + ";x;kabel.txt;;;;;;;;\n",
         "radek 3: cislo artiklu je delsi nez 64 znaku"},
        {true, good + "K-3;x;kabel.txt;;;;;;;abc;\n", "radek 3: takt_s abc neni kladne cislo"},
        {true, good + "K-3;x;kabel.txt;;;;;;;-1;\n", "radek 3: takt_s -1 neni kladne cislo"},
        {true, good + "K-3;x;kabel.txt;;;;;;;;mozna\n",
         "radek 3: kontrola mozna neni 1, 0, ano ani ne"},
        {true, good + "K-3;x;;;;;;;;;\n", "radek 3: uloha chybi"},
        {true, good + "K-3;x;chybi.txt;;;;;;;;\n", "radek 3: uloha chybi.txt: "},
        {true, good + "K-2;znovu;kabel.txt;;;;;;;;\n",
         "radek 3: artikl K-2 je v souboru uz na radku 2"},
        {true, good + "K-1;znovu;kabel.txt;;;;;;;;\n", "radek 3: artikl K-1 uz existuje"},
        {true, good + "K-3;\"x;kabel.txt;;;;;;;;\n", "radek 3: neuzavrene uvozovky"},
        {true, good + "K-3;" + std::string(501, 'n') + ";kabel.txt;;;;;;;;\n",
         "radek 3: nazev je delsi nez 500 znaku"},
        {false, order + "Z-3;K-1;pet;;\n", "radek 3: kusu neni cislo"},
        {false, order + "Z-3;K-1;0;;\n", "radek 3: kusu mimo 1 az 1000000"},
        {false, order + "Z-3;K-1;1000001;;\n", "radek 3: kusu mimo 1 az 1000000"},
        {false, order + "Z-3;K-1;5;1.4.2026;\n", "radek 3: termin 1.4.2026 neni datum RRRR-MM-DD"},
        {false, order + "Z-3;K-1;5;;" + std::string(501, 'p') + "\n",
         "radek 3: poznamka je delsi nez 500 znaku"},
        {false, order + "Z-3;K-9;5;;\n", "radek 3: artikl K-9 neexistuje"},
        {false, order + "Z-3;K-OLD;5;;\n", "radek 3: artikl K-OLD je vyrazeny"},
        {false, order + "Z-2;K-1;5;;\n", "radek 3: zakazka Z-2 je v souboru uz na radku 2"},
        {false, order + "Z-1;K-1;5;;\n", "radek 3: zakazka Z-1 uz existuje"},
        {false, order + "Z-3;K-1;5;;;navic\n", "radek 3: 6 poli misto 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string path =
            Put("bad.csv", (c.articles ? kArticleHeader : kOrderHeader) + c.rows);
        const Result<int> added =
            c.articles ? ImportArticles(db(), path) : ImportOrders(db(), path);
        ASSERT_FALSE(added);
        // rfind from position 0 finds the text only at the very start. What follows is left open,
        // because a missing job file's message goes on after the colon.
        EXPECT_EQ(added.error().rfind(path + ": " + c.why, 0), 0u) << added.error();
        EXPECT_EQ(Numbers(), kept);
    }
}

TEST_F(CsvImport, AFileThatIsNoneOfTheTablesIsRefusedAtItsHeader) {
    struct Case {
        bool articles;
        const char* text;
    };
    // An empty file, a missing last column, the other table's header, a required column left out,
    // and poznamka without the termin that must stand before it.
    const Case cases[] = {
        {true, ""},
        {true, "artikl;nazev;uloha;a;b;delka;K1;e;f;takt_s\n"},
        {true, "zakazka;artikl;kusu;termin;poznamka\n"},
        {false, "zakazka;artikl\n"},
        {false, "zakazka;artikl;kusu;poznamka\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = Put("bad.csv", c.text);
        const Result<int> added =
            c.articles ? ImportArticles(db(), path) : ImportOrders(db(), path);
        ASSERT_FALSE(added);
        EXPECT_NE(added.error().find("radek 1: hlavicka neni "), std::string::npos)
            << added.error();
    }
    // A file that cannot be opened has no line to name, so only its path is expected in front.
    const Result<int> missing = ImportOrders(db(), folder_.File("zadny.csv"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().rfind(folder_.File("zadny.csv") + ": ", 0), 0u);
}

TEST_F(CsvImport, AJobLargerThanTheEditorTakesIsRefused) {
    const std::string big = Put("velka.txt", "");
    // Sets the size without writing 64 MiB: the file is one byte past the limit and reads as
    // zeros.
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxJobBytes) + 1), 0);
    // `big` is a full path, so a job need not lie in the CSV's folder.
    const Result<int> added = ImportArticles(
        db(), Put("a.csv", std::string(kArticleHeader) + "K-1;x;" + big + ";;;;;;;;\n"));
    ASSERT_FALSE(added);
    EXPECT_NE(added.error().find("radek 2: uloha " + big + " je vetsi nez 64 MiB"),
              std::string::npos)
        << added.error();
    EXPECT_TRUE(Numbers().empty());
}

// The job file a CSV names goes by the rule of every file the program keeps: another user's file
// or link in a public folder is not read, a colleague's file in the group's folder is.
class PlantedJob : public ::testing::TestWithParam<testing::PlantCase> {};

TEST_P(PlantedJob, IsNotReadUnlessAColleaguesFile) {
    const testing::PlantCase& c = GetParam();
    // Skipped and not failed for an ordinary user, who cannot change a file's owner.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    testing::PlantedScene scene(c.folder);
    const std::string planted = scene.PlantAs("kabel.txt", c.plant, "A=a*\r\n");
    // Next to the planted job, so that the plain name kabel.txt in the row leads to it.
    const std::string csv = (scene.Shared() / "artikly.csv").string();
    testing::WriteBytes(csv, std::string(kArticleHeader) + "K-1;x;kabel.txt;;;;;;;;\n");
    // The record lies apart from the shared folder, so only the reading of the job file is put to
    // the test.
    TempDir folder;
    RecordDatabase record;
    ASSERT_TRUE(record.Open(folder.File("Vyroba.sqlite"), RecordDatabase::Mode::Write));
    const Result<int> added = ImportArticles(record.Db(), csv);
    EXPECT_EQ(added.ok(), !c.refused) << (added ? "" : added.error());
    if (c.refused) {
        EXPECT_NE(added.error().find("radek 2: uloha kabel.txt: "), std::string::npos)
            << added.error();
        EXPECT_TRUE(ReadArticles(record.Db(), true)->empty());
    } else {
        EXPECT_EQ(FindArticle(record.Db(), "K-1")->jobText, "A=a*\r\n");
    }
    // Asked in both outcomes: neither a refusal nor a successful import may change the victim's
    // file.
    EXPECT_TRUE(scene.VictimUntouched());
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedJob, ::testing::ValuesIn(testing::kPlantCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(CsvImport, AnExportImportsAgainAsItWas) {
    Put("ulohy/drat.txt", "X=delka*\r\nY*\r\n");
    // The two articles in use have different job texts, and their numbers differ in one character,
    // a slash or a space. If the export wrote both jobs to one file, the comparison at the end
    // would fail.
    ASSERT_TRUE(ImportArticles(
        db(), Put("a.csv", std::string(kArticleHeader) +
                               "K/1;\"Kabel; modry\";kabel.txt;7;;120;1,33;;;12,5;1\n"
                               "K 1;Drat;ulohy/drat.txt;;;;;;;0.25;0\n"
                               "K-OLD;Stary;kabel.txt;;;;;;;;\n")));
    ASSERT_TRUE(RetireArticle(db(), "K-OLD"));
    // With a comma the times 12.5 and 0.25 are to be written as 12,5 and 0,25, and either form has
    // to read back as the same number.
    for (const char mark : {',', '.'}) {
        SCOPED_TRACE(mark);
        TempDir out;
        const std::string csv = out.File("artikly.csv");
        const Result<int> written = ExportArticles(db(), csv, NumberFormat{mark});
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(*written, 2);  // the retired one is offered no more
        // The folder for the jobs is named after the CSV, artikly, with _ulohy added.
        EXPECT_TRUE(std::filesystem::is_directory(out.Path() / "artikly_ulohy"));
        RecordDatabase again;
        ASSERT_TRUE(again.Open(out.File("Vyroba.sqlite"), RecordDatabase::Mode::Write));
        const Result<int> read = ImportArticles(again.Db(), csv);
        // The exported text is printed too, since the line number in the error means little
        // without the file.
        ASSERT_TRUE(read) << read.error() << "\n" << testing::ReadBytes(csv);
        // All articles of the new record against those still offered in the old one, so a retired
        // article carried over would show up as well.
        EXPECT_EQ(*ReadArticles(again.Db(), true), *ReadArticles(db(), false));
    }
}

}  // namespace
}  // namespace tarkelo
