// The production window "Vyroba" on the known record (TZ=UTC): the runs table, the totals per day
// and per job, the chart's bars, the choices, and the CSV file written through the real save
// dialog, with a decimal comma and a decimal point; a missing or damaged record named in the
// window; opened from the piece counter's menu and with Ctrl+P beside the main form.
#include "production/production_window.h"

#include <QAbstractAxis>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "known_record.h"
#include "scoped_environment.h"
#include "widgets/job_editor.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// Reads the production window back as plain text, so that each test compares whole rows and
// columns with literal strings. The fixture writes the known record into its own folder before
// each test, and Open() builds a window on it with a chosen decimal mark and a fixed clock. The
// tests then drive that window by its choices, its export button or Reload(), and look at the
// tables, the chart and the message afterwards. The last ones need more than the window: the main
// form on the same folder, the bare geometry of PlaceBeside(), and a run against the simulated
// machine.
std::vector<std::string> Row(const QTableWidget& table, int row) {
    std::vector<std::string> cells;
    for (int c = 0; c < table.columnCount(); ++c) {
        const QTableWidgetItem* item = table.item(row, c);
        cells.push_back(item != nullptr ? Str(item->text()) : "<none>");
    }
    return cells;
}

std::vector<std::string> Column(const QTableWidget& table, int column) {
    std::vector<std::string> cells;
    for (int r = 0; r < table.rowCount(); ++r) cells.push_back(Str(table.item(r, column)->text()));
    return cells;
}

struct LocaleCase {
    const char* name;
    char decimalMark;
    // What the locale changes: the pause of the STOP run, the day's and the whole CSV's lines.
    const char* stopPause;
    // The STOP run gives 6 of 8 pieces and 2.5 minutes of pause to Monday's 16, 18 and 4.0, which
    // leaves 10 of 10 pieces and 1.5 minutes to the 06:00 run. The last two cells, 1 and 2, are
    // the STOP run's alone.
    std::vector<std::string> mondayTotals;
    // The field separator goes with the decimal mark: a decimal comma takes ';' between fields, so
    // that "2,5" stays one field, and a decimal point takes ','.
    std::string csvHeader;
    // The run still going has "-" for its end. Its job name holds both ';' and quotes, so the
    // field is quoted and each inner quote doubled, whichever separator is in use.
    std::string csvGoingRun;
    std::string csvStopRun;
};

const LocaleCase kLocales[] = {
    {"decimal comma",
     ',',
     "2,5",
     {"2026-03-09", "2", "16", "18", "4,0", "1", "2"},
     "Zacatek;Konec;Zakazka;Ukonceni;Kusu;Plan;Pauza [min];Ztraty spojeni;Mozna nedosel\r\n",
     "2026-03-12 12:30:00;-;\"/dilna/kabel;C \"\"novy\"\".txt\";Bezi;7;20;0,0;0;0\r\n",
     "2026-03-09 08:00:00;2026-03-09 08:45:00;/dilna/kabel_B.txt;STOP;6;8;2,5;1;2\r\n"},
    {"decimal point",
     '.',
     "2.5",
     {"2026-03-09", "2", "16", "18", "4.0", "1", "2"},
     "Zacatek,Konec,Zakazka,Ukonceni,Kusu,Plan,Pauza [min],Ztraty spojeni,Mozna nedosel\r\n",
     "2026-03-12 12:30:00,-,\"/dilna/kabel;C \"\"novy\"\".txt\",Bezi,7,20,0.0,0,0\r\n",
     "2026-03-09 08:00:00,2026-03-09 08:45:00,/dilna/kabel_B.txt,STOP,6,8,2.5,1,2\r\n"},
};

class ProductionWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp() keeps the test body from running, so no test reads a
        // half-written record.
        ASSERT_TRUE(WriteKnownRecord(record, error)) << error;
    }
    std::unique_ptr<ProductionWindow> Open(char decimalMark) {
        // The clock is handed in and stands still, so today, this week and the chart's hours pick
        // the same runs on whatever day the tests are run.
        return std::make_unique<ProductionWindow>(record, NumberFormat{decimalMark}, nullptr,
                                                  [] { return kKnownRecordNowMs; });
    }

    ScopedTimeZone utc{"UTC"};  // the known record's days and hours are in UTC
    TempDir folder;
    // Initialised from folder, so it must stay declared after it.
    std::string record = folder.File("Vyroba.sqlite");
};

TEST_F(ProductionWindowTest, ShowsTheRunsTotalsAndTheLastShiftInTheLocalesNumbers) {
    for (const LocaleCase& locale : kLocales) {
        SCOPED_TRACE(locale.name);
        const auto window = Open(locale.decimalMark);
        window->show();
        // A child of a window not yet shown is never visible, so this check means something only
        // after show().
        EXPECT_FALSE(window->Message()->isVisible());
        EXPECT_TRUE(window->isWindow());
        EXPECT_EQ(window->windowModality(), Qt::NonModal);

        const QTableWidget& runs = *window->RunsTable();
        // Fatal, because the checks below read rows 1 and 4 by number.
        ASSERT_EQ(runs.rowCount(), 7);
        EXPECT_EQ(Column(runs, 0).front(), "2026-03-12 12:30:00");  // newest first
        EXPECT_EQ(Column(runs, 0).back(), "2026-03-06 14:00:00");
        EXPECT_EQ(Column(runs, 3),
                  (std::vector<std::string>{"Bezi", "Zavreno", "Preruseno", "Ztrata spojeni",
                                            "STOP", "Hotovo", "Hotovo"}));
        EXPECT_EQ(Row(runs, 4),
                  (std::vector<std::string>{"2026-03-09 08:00:00", "2026-03-09 08:45:00",
                                            "/dilna/kabel_B.txt", "STOP", "6", "8",
                                            locale.stopPause, "1", "2"}));
        EXPECT_EQ(Row(runs, 1)[2], "(neulozena)");
        EXPECT_EQ(Row(runs, 1)[5], "-");  // no plan known

        const QTableWidget& days = *window->DayTotalsTable();
        EXPECT_EQ(Column(days, 0),
                  (std::vector<std::string>{"2026-03-12", "2026-03-11", "2026-03-10", "2026-03-09",
                                            "2026-03-06"}));
        EXPECT_EQ(Row(days, 3), locale.mondayTotals);
        const QTableWidget& jobs = *window->JobTotalsTable();
        // The jobs come in the order of their names, not of their last run: ';' sorts before '_',
        // which puts "kabel;C" ahead of "kabel_A".
        EXPECT_EQ(Column(jobs, 0),
                  (std::vector<std::string>{"(neulozena)", "/dilna/kabel;C \"novy\".txt",
                                            "/dilna/kabel_A.txt", "/dilna/kabel_B.txt"}));
        // The total of kabel_B, 9, is the 6 pieces of Monday's STOP run and 3 of the run begun on
        // 2026-03-11 at 22:00.
        EXPECT_EQ(Column(jobs, 2), (std::vector<std::string>{"12", "7", "19", "9"}));

        ASSERT_EQ(window->HourSeries()->count(), 1);
        const QBarSet& bars = *window->HourSeries()->barSets().at(0);
        std::vector<qreal> values;
        for (int i = 0; i < bars.count(); ++i) values.push_back(bars.at(i));
        // The bars add up to 7, the count of the run begun at 12:30. An hour without a piece,
        // 14:00, keeps a bar of zero, so the bars stay in step with the hour labels below.
        EXPECT_EQ(values, (std::vector<qreal>{2, 3, 0, 2}));
        const auto axes = window->HourChart()->chart()->axes(Qt::Horizontal);
        ASSERT_EQ(axes.size(), 1);
        EXPECT_EQ(Str(static_cast<QBarCategoryAxis*>(axes.at(0))->categories()),
                  Str(QStringList{"12:00", "13:00", "14:00", "15:00"}));
    }
}

TEST_F(ProductionWindowTest, TheChoicesTakeTodayThisWeekOrOneJobAndTheTotalsFollow) {
    const auto window = Open(',');
    window->show();
    struct ChoiceCase {
        const char* name;
        ProductionWindow::Choice choice;
        // With Choice::Job an empty name means the unsaved job, not every job.
        std::string job;
        std::vector<std::string> starts;
        std::vector<std::string> days;
    };
    // The clock stands on Thursday 2026-03-12, so this week begins on Monday the 9th: six of the
    // seven runs stay and the one of Friday the 6th drops out. A job the record does not know
    // empties the tables instead of falling back to all runs.
    const ChoiceCase cases[] = {
        {"today",
         ProductionWindow::Choice::Today,
         "",
         {"2026-03-12 12:30:00", "2026-03-12 05:00:00"},
         {"2026-03-12"}},
        {"this week from Monday",
         ProductionWindow::Choice::ThisWeek,
         "",
         {"2026-03-12 12:30:00", "2026-03-12 05:00:00", "2026-03-11 22:00:00",
          "2026-03-10 06:10:00", "2026-03-09 08:00:00", "2026-03-09 06:00:00"},
         {"2026-03-12", "2026-03-11", "2026-03-10", "2026-03-09"}},
        {"one job",
         ProductionWindow::Choice::Job,
         "/dilna/kabel_B.txt",
         {"2026-03-11 22:00:00", "2026-03-09 08:00:00"},
         {"2026-03-11", "2026-03-09"}},
        {"the unsaved job",
         ProductionWindow::Choice::Job,
         "",
         {"2026-03-12 05:00:00"},
         {"2026-03-12"}},
        {"a job the record does not name",
         ProductionWindow::Choice::Job,
         "/dilna/jiny.txt",
         {},
         {}},
    };
    // One window goes through all the cases, so each choice must replace the rows of the one
    // before it and leave none behind.
    for (const ChoiceCase& c : cases) {
        window->Choose(c.choice, c.job);
        EXPECT_EQ(Column(*window->RunsTable(), 0), c.starts) << c.name;
        EXPECT_EQ(Column(*window->DayTotalsTable(), 0), c.days) << c.name;
        EXPECT_EQ(window->JobBox()->isEnabled(), c.choice == ProductionWindow::Choice::Job)
            << c.name;
    }
    // The operator's own pick in the job list.
    window->Choose(ProductionWindow::Choice::Job, "/dilna/kabel_B.txt");
    // The box stands on kabel_B first, so the pick really changes its index; a combo box reports
    // no change when the same index is set again. findText() gives -1 for a missing name, which
    // would clear the box, so the job must be listed by its full path.
    window->JobBox()->setCurrentIndex(window->JobBox()->findText("/dilna/kabel_A.txt"));
    EXPECT_EQ(Column(*window->JobTotalsTable(), 0), std::vector<std::string>{"/dilna/kabel_A.txt"});
    EXPECT_EQ(window->RunsTable()->rowCount(), 3);
}

TEST_F(ProductionWindowTest, ExportCsvWritesTheRunsShownThroughTheSaveDialog) {
    for (const LocaleCase& locale : kLocales) {
        SCOPED_TRACE(locale.name);
        const auto window = Open(locale.decimalMark);
        window->show();
        ASSERT_TRUE(Activate(*window));
        window->Choose(ProductionWindow::Choice::ThisWeek);
        // Each locale has its own file name, so the file of the first pass cannot satisfy the wait
        // of the second.
        const QString file = folder.Path(QString::fromLatin1(locale.name) + ".csv");
        // Set up before the click, so that the answer is ready when the dialog comes up.
        const auto answered = AnswerFileDialog(file);
        Click(window->ExportButton());
        // An answered dialog does not yet mean a written file, so both are waited for.
        ASSERT_TRUE(WaitFor([&] { return *answered && QFile::exists(file); }));
        const std::string written =
            folder.Read(QString::fromLatin1(locale.name) + ".csv").toStdString();
        EXPECT_EQ(written.substr(0, locale.csvHeader.size()), locale.csvHeader);
        EXPECT_NE(written.find(locale.csvGoingRun), std::string::npos) << written;
        EXPECT_NE(written.find(locale.csvStopRun), std::string::npos) << written;
        // The header and the six runs of this week: last week's is not shown, so not written.
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 7) << written;
        EXPECT_EQ(written.find("2026-03-06"), std::string::npos);
        EXPECT_FALSE(window->Message()->isVisible());
    }
}

TEST_F(ProductionWindowTest, ARecordThatCannotBeReadIsNamedInTheWindow) {
    struct BadCase {
        const char* name;
        std::function<void(const std::string& path)> spoil;
        const char* says;
    };
    const BadCase cases[] = {
        {"missing", [](const std::string& path) { std::filesystem::remove(path); }, "zadny zaznam"},
        {"damaged",
         [](const std::string& path) {
             // SQLite may keep recent pages in the -wal and -shm files beside the database. They
             // go first, so that the overwritten file is all there is to read; removing one that
             // does not exist is no error.
             std::filesystem::remove(path + "-wal");
             std::filesystem::remove(path + "-shm");
             // These bytes do not begin with SQLite's file header, so the file exists but is no
             // database.
             WriteBytes(path, std::string(4096, '\x5a'));
         },
         "Nelze otevrit zaznam vyroby"},
    };
    for (const BadCase& c : cases) {
        c.spoil(record);
        const auto window = Open(',');
        window->show();
        EXPECT_TRUE(window->Message()->isVisible()) << c.name;
        EXPECT_NE(Str(window->Message()->text()).find(c.says), std::string::npos)
            << c.name << ": " << Str(window->Message()->text());
        EXPECT_EQ(window->RunsTable()->rowCount(), 0) << c.name;
        EXPECT_EQ(window->DayTotalsTable()->rowCount(), 0) << c.name;
        // The bar set stays in the series even with nothing to show; only its bars are gone.
        EXPECT_EQ(window->HourSeries()->barSets().at(0)->count(), 0) << c.name;
        // Read again once the record is there.
        std::filesystem::remove(record);
        std::string error;
        // This also leaves a sound record for the next case to spoil.
        ASSERT_TRUE(WriteKnownRecord(record, error)) << error;
        window->Reload();
        EXPECT_FALSE(window->Message()->isVisible()) << c.name;
        EXPECT_EQ(window->RunsTable()->rowCount(), 7) << c.name;
    }
}

// The main form opens the window beside itself: from the piece counter's menu, which keeps its
// reset, and with Ctrl+P from any control.
TEST_F(ProductionWindowTest, TheMainFormOpensItFromThePieceCounterAndWithCtrlP) {
    // The form works in the fixture's folder, so it finds the known record there, and its window
    // shows the same 7 runs.
    const auto form = MakeForm(folder);
    form->show();
    ASSERT_TRUE(Activate(*form));
    // The window is made on first use, not together with the form.
    ASSERT_EQ(form->Production(), nullptr);

    QLabel* counter = form->StatusBar().PiecesLabel();
    emit counter->customContextMenuRequested(QPoint(2, 2));
    QMenu* menu = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        menu = form->findChild<QMenu*>(QStringLiteral("PieceCounterMenu"));
        return menu != nullptr && menu->isVisible();
    }));
    QStringList items;
    for (const QAction* action : menu->actions()) items << action->text();
    EXPECT_EQ(Str(items), Str(QStringList{"Vyroba...", "Vynulovat pocet kusu", "Zakazky..."}));
    // Taken by position, so "Vyroba..." must stay the first entry. trigger() does not close the
    // menu as a click would, hence the close() after it.
    menu->actions().at(0)->trigger();
    menu->close();
    ASSERT_NE(form->Production(), nullptr);
    EXPECT_TRUE(form->Production()->isVisible());
    EXPECT_TRUE(form->Production()->isWindow());
    EXPECT_EQ(form->Production()->RunsTable()->rowCount(), 7);
    EXPECT_TRUE(form->isVisible());

    // Closed, then opened again with the keys while the job editor has the focus: the same
    // window, read again.
    form->Production()->close();
    ASSERT_TRUE(Activate(*form));
    form->Controls().Memo1->setFocus();
    ProductionWindow* first = form->Production();
    QTest::keyClick(form->Controls().Memo1, Qt::Key_P, Qt::ControlModifier);
    // Closing only hides the window: the form keeps it and shows the same object again.
    EXPECT_EQ(form->Production(), first);
    EXPECT_TRUE(WaitFor([&] { return first->isVisible(); }));
    // '\x10' is the control character of Ctrl+P. Finding it in the job would mean that the editor
    // had taken the key as text as well.
    EXPECT_EQ(form->Controls().Memo1->Text().find('\x10'), std::string::npos);
}

// Where the window goes: beside the form where the screen has room for it (made smaller to the
// room), else smaller still beside STOP and the status line; never over them, never off the
// screen.
TEST(ProductionWindowPlace, BesideTheFormWhereItFitsAndNeverOverStop) {
    struct Case {
        const char* what;
        QRect available;
        QRect form;
        bool besideForm;  // whether it fits beside the whole form
    };
    const QSize wanted(1100, 760);
    const QSize least(560, 360);
    // To the right of the first form 1920 - 920 = 1000 pixels are free: less than the 1100 wanted
    // but more than the least 560, so the window is narrowed and still fits. In the second case 80
    // are free at the side but 1200 - 560 = 640 below. In the last, the 300 above the form are
    // short of the least 360 and the sides and bottom have far less, so the form has to be
    // overlapped.
    const Case cases[] = {
        {"room to the right", QRect(0, 0, 1920, 1080), QRect(0, 0, 920, 560), true},
        {"room only below", QRect(0, 0, 1000, 1200), QRect(0, 0, 920, 560), true},
        {"room only to the left", QRect(0, 0, 1600, 900), QRect(900, 100, 700, 560), true},
        {"a screen smaller than the form", QRect(0, 0, 800, 600), QRect(0, 0, 920, 560), false},
        {"a form moved down the screen", QRect(0, 0, 1024, 768), QRect(50, 300, 920, 460), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // STOP and the status line as the form has them, in its lower half.
        const QRect stop(c.form.left() + 500, c.form.top() + 330, 73, 74);
        // QRect::bottom() is the last row inside the rectangle, so 22 rows starting at bottom() -
        // 21 end exactly on the form's lower edge.
        const QRect statusLine(c.form.left(), c.form.bottom() - 21, c.form.width(), 22);
        // united() gives the bounding box of both, so the whole width of the form is guarded from
        // the top of STOP down, with the gaps beside the button. For a form 560 high at the top of
        // the screen that is rows 330 to 559.
        const QRect guarded = stop.united(statusLine);
        const QRect place = PlaceBeside(c.form, guarded, c.available, wanted, least);
        // Checked first, since a null rectangle intersects nothing and would pass the overlap
        // checks below.
        ASSERT_FALSE(place.isEmpty());
        EXPECT_TRUE(c.available.contains(place));
        EXPECT_FALSE(place.intersects(stop));
        EXPECT_FALSE(place.intersects(statusLine));
        // Works both ways: where there is no room beside the form, the place has to overlap it.
        EXPECT_EQ(!place.intersects(c.form), c.besideForm);
        EXPECT_LE(place.width(), wanted.width());
        EXPECT_LE(place.height(), wanted.height());
        // The least size holds only beside the form. On the 800x600 screen just 330 rows are free
        // above STOP, fewer than the least 360, and a smaller window is accepted there.
        if (c.besideForm) {
            EXPECT_TRUE(place.width() >= least.width() && place.height() >= least.height());
        }
    }
}

// During a run: the window opened with Ctrl+P leaves STOP and the status line clear, follows the
// record piece by piece, and Esc in it is STOP.
TEST(ProductionWindowDuringARun, OpensBesideStopFollowsThePiecesAndEscStops) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open("M1=a*\r\nLOOP\r\nM2=d*\r\nENDL\r\n"));
    // Enough pieces that the run is still going when Esc is pressed at the end.
    machine.form->findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("1000"));
    TForm1& form = *machine.form;
    Click(machine.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return form.Engine().Pieces().Get() >= 1; }, 20000));

    QTest::keyClick(form.Controls().Memo1, Qt::Key_P, Qt::ControlModifier);
    ProductionWindow* production = form.Production();
    ASSERT_NE(production, nullptr);
    ASSERT_TRUE(WaitFor([&] { return production->isVisible(); }));
    // With the title bar and borders, in screen coordinates; STOP and the status line are mapped
    // to the screen to be compared with it.
    const QRect frame = production->frameGeometry();
    const QWidget* stop = machine.Button("Button7");
    const QWidget* statusLine = &form.StatusBar();
    EXPECT_FALSE(frame.intersects(QRect(stop->mapToGlobal(QPoint(0, 0)), stop->size())))
        << Str(QStringLiteral("%1,%2 %3x%4")
                   .arg(frame.x())
                   .arg(frame.y())
                   .arg(frame.width())
                   .arg(frame.height()));
    EXPECT_FALSE(
        frame.intersects(QRect(statusLine->mapToGlobal(QPoint(0, 0)), statusLine->size())));

    // The running run's row, newest first: its pieces as the record has them, a few more each
    // time.
    auto shownPieces = [&] {
        // The item is looked up afresh on each call, as the table may have been filled again
        // since. Without a row the answer is -1, which no wait below accepts.
        const QTableWidgetItem* item = production->RunsTable()->item(0, 4);
        return item != nullptr ? item->text().toInt() : -1;
    };
    // Counted from now, so the table has to show pieces made after the window was opened, not just
    // those it read at first.
    const std::int64_t made = form.Engine().Pieces().Get() + 2;
    ASSERT_TRUE(WaitFor([&] { return form.Engine().Pieces().Get() >= made; }, 20000));
    // At least, not exactly: the run goes on while the table catches up.
    EXPECT_TRUE(WaitFor([&] { return shownPieces() >= made; })) << shownPieces();
    EXPECT_EQ(Str(production->RunsTable()->item(0, 3)->text()), EndingText(RunEnding::Going));

    // The key must reach the production window, not the main form, to show that Esc stops the
    // machine from here too.
    ASSERT_TRUE(Activate(*production));
    PressKey(Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return machine.simulator->TraceHas("RX", "M123=STOP*"); }));
    EXPECT_TRUE(form.Adapter().StartEnabled());
    EXPECT_TRUE(production->isVisible());  // Esc stops the machine and leaves the window open
}

}  // namespace
}  // namespace tarkelo::testing
