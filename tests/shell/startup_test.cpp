// Start-up with a settings file: what FormShow restores, the job file it loads, and what it
// leaves undone when that file cannot be read.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "port/com_port.h"
#include "widgets/job_editor.h"
#include "widgets/running_list.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// Builds the text of Setup.ini only; the job file it names must be written by the test itself. The
// stored numbers differ from one another, so a value restored into the wrong box shows. The
// interval goes in verbatim, which lets a test store text that is no number.
QByteArray Settings(const TempDir& folder, const QByteArray& interval = "500") {
    return "[Serial]\r\nCom=COM12\r\nBaudRate=19200\r\n"
           "[Program]\r\nJmenoProgramu=" +
           folder.Path(QStringLiteral("job.txt")).toUtf8() +
           "\r\n"
           "[Parametry]\r\nCyklu=3\r\na=7\r\nb=2\r\ndelka=5\r\nK1=0,5\r\ne=9\r\nf=8\r\n"
           "[Nastaveni]\r\nInterval=" +
           interval + "\r\n";
}

QString Text(TForm1& form, const char* edit) {
    return Control<QLineEdit>(form, edit)->text();
}

TEST(StartUp, RestoresPortParametersIntervalAndJobFile) {
    TempDir folder;
    folder.Write(QStringLiteral("Setup.ini"), Settings(folder));
    // Three kinds of line end and a last line without one: the editor must still make four lines
    // of it.
    folder.Write(QStringLiteral("job.txt"), "M1=a*\r\nLOOP\nM2=b*\rENDL");
    auto form = MakeForm(folder);
    // Read before show(), so the port name has to come from building the form and not from
    // FormShow.
    EXPECT_EQ(form->ComPort().Port(), "COM12");
    form->show();

    // The box takes just the number out of "COM12".
    EXPECT_EQ(Text(*form, "Edit1"), QStringLiteral("12"));
    EXPECT_FALSE(Control<QPushButton>(*form, "Button1")->isVisible());
    EXPECT_EQ(Text(*form, "Edit2"), QStringLiteral("3"));
    EXPECT_EQ(Text(*form, "Edita"), QStringLiteral("7"));
    EXPECT_EQ(Text(*form, "Editb"), QStringLiteral("2"));
    EXPECT_EQ(Text(*form, "Edit4"), QStringLiteral("5"));
    EXPECT_EQ(Text(*form, "Edit6"), QStringLiteral("0,5"));
    EXPECT_EQ(Text(*form, "Editc"), QStringLiteral("2"));  // 5 x 0,5 = 2,5: halves go to even
    // The settings store no d; the 7 expected here equals the stored a.
    EXPECT_EQ(Text(*form, "Editd"), QStringLiteral("7"));
    EXPECT_EQ(Text(*form, "Edite"), QStringLiteral("9"));
    EXPECT_EQ(Text(*form, "Editf"), QStringLiteral("8"));
    // The engine keeps numbers of its own beside the texts in the boxes, and a filled box does not
    // prove that they were set.
    EXPECT_EQ(form->Engine().Values().ValueA, 7);
    EXPECT_EQ(form->Engine().Values().ValueB, 2);
    EXPECT_EQ(form->Engine().Values().ValueD, 7);

    EXPECT_EQ(form->Adapter().JobFileName(), folder.File("job.txt"));
    auto* memo = Control<JobEditor>(*form, "Memo1");
    EXPECT_EQ(memo->PlainText(), QStringLiteral("M1=a*\nLOOP\nM2=b*\nENDL"));
    // Until the first tick the empty running list covers the editor.
    auto* list = Control<RunningListView>(*form, "ListBox1");
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_FALSE(memo->isVisible());
    ASSERT_TRUE(WaitFor([&] { return memo->isVisible(); }));
}

// A remembered job too big to read before the first paint comes into the editor after the window
// shows; "Start" waits for it and the rest of FormShow follows it.
TEST(StartUp, ABigJobFileComesAfterTheWindowShows) {
    TempDir folder;
    folder.Write(QStringLiteral("Setup.ini"), Settings(folder));
    QByteArray job = "M1=a*\r\nLOOP\r\n";
    const QByteArray line = "M2=b* M3=1000*\r\n";
    // A line is 16 bytes, so 9437184 / 16 + 1 = 589825 lines, about 9 MiB in all.
    const int lines = 9 * 1024 * 1024 / int(line.size()) + 1;  // over 8 MiB
    job += line.repeated(lines);
    job += "ENDL";
    folder.Write(QStringLiteral("job.txt"), job);
    auto form = MakeForm(folder);
    form->show();

    // Shown, the job not yet there: nothing that needs it has run.
    auto* memo = Control<JobEditor>(*form, "Memo1");
    // These checks come before any WaitFor, because waiting runs the event loop and the job could
    // arrive meanwhile.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(memo->Content().Size(), 0u);
    EXPECT_EQ(Text(*form, "Editc"), QStringLiteral("100"));
    // Set up before the call, so that the box is caught whenever it opens.
    auto box = ExpectBox();
    form->Button4Click();
    ASSERT_TRUE(WaitFor([&] { return box->seen; }));
    EXPECT_EQ(box->text, QStringLiteral("Nelze spustit, nacitani souboru jeste probiha."));
    EXPECT_EQ(form->Adapter().RunningCount(), 0);

    ASSERT_TRUE(WaitFor([&] { return memo->Content().Size() > 0; }));
    // The three extra lines are "M1=a*", "LOOP" and the closing "ENDL", which has no line end and
    // is therefore the last index, lines + 2.
    EXPECT_EQ(memo->Content().LineCount(), std::size_t(lines) + 3);
    EXPECT_EQ(memo->Content().Line(std::size_t(lines) + 2), "ENDL");
    ASSERT_NE(memo->Content().Facts(), nullptr);  // worked out on the file thread
    // Checked without another wait: the rest of FormShow has to be done by the time the content
    // can be seen.
    EXPECT_EQ(Text(*form, "Editc"), QStringLiteral("2"));
    EXPECT_FALSE(Control<QPushButton>(*form, "Button1")->isVisible());
}

TEST(StartUp, TrackBarChangesOnlyWhenTheStoredIntervalMovesIt) {
    struct Case {
        QByteArray stored;
        int position;
        const char* label;
        int interval;
    };
    // One step of the slider is 10 ms, and the odd part is dropped, not rounded: 355 gives
    // position 35 and 350 ms. Values outside the range stop at its ends, -40 at 1 and 5000 at 100.
    // "$1F4" is read as hexadecimal, 256 + 240 + 4 = 500, and "often", being no number, gives 30.
    const Case cases[] = {
        {"500", 50, "500 ms", 500},   {"305", 30, "300 ms", 300},     {"355", 35, "350 ms", 350},
        {"-40", 1, "10 ms", 10},      {"5000", 100, "1000 ms", 1000}, {"$1F4", 50, "500 ms", 500},
        {"often", 30, "300 ms", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        TempDir folder;
        folder.Write(QStringLiteral("Setup.ini"), Settings(folder, c.stored));
        auto form = MakeForm(folder);
        form->show();
        EXPECT_EQ(Control<QSlider>(*form, "TrackBar1")->value(), c.position);
        EXPECT_EQ(Control<QLabel>(*form, "Label18")->text(), QString::fromLatin1(c.label));
        // The timer follows the slider's position and not the stored number: with 305 stored it
        // runs at 300.
        EXPECT_EQ(Control<QTimer>(*form, "Timer2")->interval(), c.interval);
    }
}

TEST(StartUp, JobFileNamingADirectoryOrNothingLeavesTheEditorEmpty) {
    // In turn a missing file, a directory and no name at all. The empty name is stored as an empty
    // value, since joining it to the folder would name the folder itself.
    for (const QByteArray& name : {QByteArray("gone.txt"), QByteArray("folder"), QByteArray()}) {
        SCOPED_TRACE(name.toStdString());
        TempDir folder;
        folder.Write(QStringLiteral("Setup.ini"),
                     "[Program]\nJmenoProgramu=" +
                         (name.isEmpty() ? QByteArray() : folder.Path(name).toUtf8()) + "\n");
        QDir(folder.Path({})).mkdir(QStringLiteral("folder"));
        auto form = MakeForm(folder);
        form->show();
        EXPECT_TRUE(Control<JobEditor>(*form, "Memo1")->PlainText().isEmpty());
        // The name is kept even though nothing could be loaded from it.
        EXPECT_EQ(form->Adapter().JobFileName(),
                  name.isEmpty() ? "" : folder.File(name.toStdString()));
        // Unlike a file that exists but refuses reading, these cases raise no message box.
        EXPECT_FALSE(QApplication::activeModalWidget());
        // The later steps ran: c recomputed, "Zmenit" hidden.
        EXPECT_EQ(Text(*form, "Editc"), QStringLiteral("133"));
        EXPECT_FALSE(Control<QPushButton>(*form, "Button1")->isVisible());
    }
}

TEST(StartUp, UnreadableJobFileShowsTheErrorAndSkipsTheRestOfFormShow) {
    if (!PermissionsApply()) {
        GTEST_SKIP() << "running as root: a file without read permission is still readable";
    }
    TempDir folder;
    folder.Write(QStringLiteral("Setup.ini"), Settings(folder));
    folder.Write(QStringLiteral("job.txt"), "M1=a*\r\n");
    // Leaves write permission alone, so the file is found but opening it for reading fails.
    QFile::setPermissions(folder.Path(QStringLiteral("job.txt")), QFile::WriteOwner);

    auto form = MakeForm(folder);
    // Must precede show(), since the load that fails is started from there.
    auto box = ExpectBox();
    form->show();
    ASSERT_TRUE(WaitFor([&] { return box->seen; }));
    EXPECT_EQ(box->text, QStringLiteral("Cannot open file \"") +
                             folder.Path(QStringLiteral("job.txt")) +
                             QStringLiteral("\". Permission denied."));
    EXPECT_EQ(box->icon, QMessageBox::Critical);
    EXPECT_TRUE(form->isVisible());

    // The settings were read; the recomputation and the port number were not done.
    EXPECT_EQ(Text(*form, "Edita"), QStringLiteral("7"));
    EXPECT_EQ(Text(*form, "Editc"), QStringLiteral("100"));
    EXPECT_EQ(Text(*form, "Editd"), QStringLiteral("100"));
    // Still the starting text, although COM12 is stored.
    EXPECT_EQ(Text(*form, "Edit1"), QStringLiteral("1"));
    EXPECT_TRUE(Control<QPushButton>(*form, "Button1")->isVisible());
    EXPECT_EQ(form->Engine().Values().ValueA, 0);
    EXPECT_EQ(form->Engine().Values().ValueD, 0);
    EXPECT_TRUE(Control<JobEditor>(*form, "Memo1")->PlainText().isEmpty());
}

}  // namespace
}  // namespace tarkelo::testing
