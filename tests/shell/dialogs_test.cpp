// "Nacist" and "Ulozit" driven through their dialogs: a name typed into the dialog and Enter, or
// Escape to cancel; job files that are no regular files; the name field after Enter.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "shell/error_box.h"
#include "widgets/job_editor.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

class JobDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        form = MakeForm(folder);
        form->show();
        memo = Control<JobEditor>(*form, "Memo1");
    }
    void Load(const QString& name) {
        auto answered = AnswerFileDialog(name);
        Click(Control<QPushButton>(*form, "Button2"));
        EXPECT_TRUE(*answered);
        EXPECT_TRUE(WaitFor([&] { return !form->JobFileBusy(); }));
    }
    void Save(const QString& name) {
        auto answered = AnswerFileDialog(name);
        Click(Control<QPushButton>(*form, "Button3"));
        EXPECT_TRUE(*answered);
        EXPECT_TRUE(WaitFor([&] { return !form->JobFileBusy(); }));
    }
    TempDir folder;
    std::unique_ptr<TForm1> form;
    JobEditor* memo = nullptr;
};

// A click that the tick takes in while it lets waiting events run: its dialog opens after the
// tick has returned, so the ticks go on while the operator chooses a file.
TEST_F(JobDialogs, ADialogClickedDuringATickOpensAfterTheTick) {
    bool tickReturned = false;
    bool openedAfterTheTick = false;
    auto seen = std::make_shared<bool>(false);
    OnNextModal<QFileDialog>([&, seen](QFileDialog& dialog) {
        *seen = true;
        openedAfterTheTick = tickReturned;
        dialog.reject();
    });
    QMetaObject::invokeMethod(Control<QPushButton>(*form, "Button2"), "click",
                              Qt::QueuedConnection);
    form->Timer2Timer();  // takes in the click at its step 3
    tickReturned = true;
    ASSERT_TRUE(WaitFor([&] { return *seen; }));
    EXPECT_TRUE(openedAfterTheTick);
}

// A context menu asked for while the tick lets waiting events run opens without a loop of its
// own: the tick returns with the menu up, and the ticks go on under it.
TEST_F(JobDialogs, AContextMenuAskedForDuringATickLetsTheTickReturn) {
    for (QWidget* target :
         {static_cast<QWidget*>(form->StatusBar().PiecesLabel()), static_cast<QWidget*>(memo)}) {
        SCOPED_TRACE(target->objectName().toStdString());
        bool closedByGuard = false;
        QTimer guard;  // a menu that waits for its choice would hold the test
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                closedByGuard = true;
                popup->close();
            }
        });
        guard.start(3000);
        QApplication::postEvent(target,
                                new QContextMenuEvent(QContextMenuEvent::Mouse, QPoint(2, 2),
                                                      target->mapToGlobal(QPoint(2, 2))));
        form->Timer2Timer();  // takes in the request at its step 3
        EXPECT_FALSE(closedByGuard) << "the tick waited for the menu";
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_NE(qobject_cast<QMenu*>(popup), nullptr);
        if (popup != nullptr)
            popup->close();
    }
}

TEST_F(JobDialogs, LoadTakesEveryLineBreakAndRemembersTheFile) {
    folder.Write(QStringLiteral("job.txt"), "M1=a*\nM2=b*\rM3=c*\r\nENDL");
    Load(folder.Path(QStringLiteral("job.txt")));
    EXPECT_EQ(memo->PlainText(), QStringLiteral("M1=a*\nM2=b*\nM3=c*\nENDL"));
    EXPECT_EQ(form->Adapter().JobFileName(), folder.File("job.txt"));
}

TEST_F(JobDialogs, NameWithoutExtensionGetsTxt) {
    folder.Write(QStringLiteral("second.txt"), "M2=e*");
    Load(folder.Path(QStringLiteral("second")));
    EXPECT_EQ(memo->PlainText(), QStringLiteral("M2=e*"));
    EXPECT_EQ(form->Adapter().JobFileName(), folder.File("second.txt"));
}

TEST_F(JobDialogs, SaveWritesCrLfWithoutAFinalBreakAndReplacesWithoutAsking) {
    folder.Write(QStringLiteral("lf.txt"), "M1=a*\nLOOP\nENDL");
    Load(folder.Path(QStringLiteral("lf.txt")));
    folder.Write(QStringLiteral("out.txt"), "old content that is longer than the new one");
    Save(folder.Path(QStringLiteral("out")));
    EXPECT_EQ(folder.Read(QStringLiteral("out.txt")), QByteArray("M1=a*\r\nLOOP\r\nENDL"));
    EXPECT_EQ(form->Adapter().JobFileName(), folder.File("out.txt"));
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_F(JobDialogs, EveryByteSurvivesLoadAndSave) {
    QByteArray bytes("M1=\xE9\xA0\xFF*\r\n\x01\x7F");
    folder.Write(QStringLiteral("bytes.txt"), bytes);
    Load(folder.Path(QStringLiteral("bytes.txt")));
    Save(folder.Path(QStringLiteral("copy.txt")));
    EXPECT_EQ(folder.Read(QStringLiteral("copy.txt")), bytes);
}

TEST_F(JobDialogs, CancelChangesNothing) {
    folder.Write(QStringLiteral("job.txt"), "M1=a*");
    Load(folder.Path(QStringLiteral("job.txt")));
    Load(QString());
    Save(QString());
    EXPECT_EQ(memo->PlainText(), QStringLiteral("M1=a*"));
    EXPECT_EQ(form->Adapter().JobFileName(), folder.File("job.txt"));
    EXPECT_EQ(QDir(folder.Path({})).entryList(QDir::Files), QStringList{"job.txt"});
}

TEST_F(JobDialogs, FailuresShowTheErrorBoxAndKeepTheEditor) {
    folder.Write(QStringLiteral("job.txt"), "M1=a*");
    Load(folder.Path(QStringLiteral("job.txt")));

    auto box = ExpectBox();
    Load(folder.Path(QStringLiteral("missing.txt")));
    ASSERT_TRUE(box->seen);
    EXPECT_EQ(box->text, QStringLiteral("Cannot open file \"") +
                             folder.Path(QStringLiteral("missing.txt")) +
                             QStringLiteral("\". No such file or directory."));
    EXPECT_EQ(box->icon, QMessageBox::Critical);
    EXPECT_EQ(box->buttons, 1);
    EXPECT_EQ(box->title, ApplicationTitle(QCoreApplication::applicationFilePath()));

    if (PermissionsApply()) {
        QDir(folder.Path({})).mkdir(QStringLiteral("locked"));
        QFile::setPermissions(folder.Path(QStringLiteral("locked")),
                              QFile::ReadOwner | QFile::ExeOwner);
        box = ExpectBox();
        Save(folder.Path(QStringLiteral("locked/out.txt")));
        ASSERT_TRUE(box->seen);
        EXPECT_TRUE(box->text.startsWith(QStringLiteral("Cannot create file \"") +
                                         folder.Path(QStringLiteral("locked/out.txt"))))
            << box->text.toStdString();
    }

    EXPECT_EQ(memo->PlainText(), QStringLiteral("M1=a*"));
    EXPECT_EQ(form->Adapter().JobFileName(), folder.File("job.txt"));
}

// A click through the window at the control's place, where a popup left open would take it.
void ClickThroughWindow(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(window, widget->rect().center()));
}

// ---- Job files that are no regular files ----

// Answers the next file dialog as the operator does: types the path into the name field and
// presses Enter (twice if the name completion took the first one).
void AnswerDialogWith(const TickWatch& ticks, const QString& path) {
    OnNextModalBetweenTicks<QFileDialog>(ticks, [path](QFileDialog& dialog) {
        EXPECT_TRUE(Activate(dialog));
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_TRUE(WaitFor([&] { return name->hasFocus(); }));
        TypeText(path);
        PressKey(Qt::Key_Return);
        if (dialog.isVisible())
            PressKey(Qt::Key_Return);
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog did not take " << path.toStdString()
                          << ", its field holds " << name->text().toStdString();
            dialog.reject();
        }
    });
}

// Records the next message box, lets `whileUp` run while it is on screen, and closes it.
std::shared_ptr<BoxSeen> OnNextBox(
    const TickWatch& ticks, std::function<void()> whileUp = [] {}) {
    auto seen = std::make_shared<BoxSeen>();
    OnNextModalBetweenTicks<QMessageBox>(ticks, [seen, whileUp](QMessageBox& box) {
        seen->seen = true;
        seen->text = box.text();
        whileUp();
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    });
    return seen;
}

TEST(JobFileDialogs, NacistAndUlozitOnAFifoOrADeviceShowTheUsualBox) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open("M1=1*"));
    TForm1& form = *machine.form;
    const QString fifo = machine.folder.Path(QStringLiteral("pipe.txt"));
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
    // A job file name that leads to a device ("/dev/zero" typed would get ".txt" added).
    const QString device = machine.folder.Path(QStringLiteral("zero.txt"));
    std::filesystem::create_symlink("/dev/zero", device.toStdString());
    const QStringList entries = QDir(machine.folder.Path({})).entryList(QDir::System | QDir::Files);

    for (const QString& path : {fifo, device}) {
        SCOPED_TRACE(path.toStdString());
        bool ticksWentOn = false;
        auto box = OnNextBox(*machine.ticks, [&] { ticksWentOn = machine.TicksGoOn(); });
        AnswerDialogWith(*machine.ticks, path);
        Click(machine.Button("Button2"));
        ASSERT_TRUE(WaitFor([&] { return !form.JobFileBusy(); }));
        // A failure handed back while a tick lets events run opens its box once the tick has
        // returned, a moment after the file work is done.
        ASSERT_TRUE(WaitFor([&] { return box->seen; }));
        EXPECT_EQ(Str(box->text), "Cannot open file \"" + Str(path) + "\". Not a regular file.");
        EXPECT_TRUE(ticksWentOn);
        EXPECT_EQ(Str(Control<JobEditor>(form, "Memo1")->PlainText()), "M1=1*");
        EXPECT_EQ(form.Adapter().JobFileName(), machine.folder.File("job.txt"));
    }

    // Whatever a save wrote into the FIFO would wait here for its reader.
    const int reader = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto box = OnNextBox(*machine.ticks);
    AnswerDialogWith(*machine.ticks, fifo);
    Click(machine.Button("Button3"));
    ASSERT_TRUE(WaitFor([&] { return !form.JobFileBusy(); }));
    ASSERT_TRUE(WaitFor([&] { return box->seen; }));
    EXPECT_TRUE(box->text.startsWith(QStringLiteral("Cannot create file \"") + fifo +
                                     QStringLiteral("\".")))
        << box->text.toStdString();
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the save wrote into the FIFO";
    ::close(reader);
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
    EXPECT_EQ(Str(QDir(machine.folder.Path({})).entryList(QDir::System | QDir::Files)),
              Str(entries));
    EXPECT_EQ(form.Adapter().JobFileName(), machine.folder.File("job.txt"));
    EXPECT_TRUE(machine.TicksGoOn());
}

// The operator's save fails while another error box is up: its box follows that one, and the
// window keeps the name of the job it really holds.
TEST(JobFileDialogs, ASaveThatFailsWhileAnotherBoxIsUpIsShownAfterItAndKeepsTheName) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open("M1=1*"));
    TForm1& form = *machine.form;
    const QString fifo = machine.folder.Path(QStringLiteral("pipe.txt"));
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
    const int reader = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    QStringList boxes;
    OnNextModalBetweenTicks<QMessageBox>(*machine.ticks, [&](QMessageBox& box) {
        boxes << box.text();
        AnswerDialogWith(*machine.ticks, fifo);
        form.Button3Click();  // "Ulozit", as the button would
        EXPECT_TRUE(WaitFor([&] { return !form.JobFileBusy(); }));
        QTest::qWait(100);  // a failure handed back inside a tick is reported after it
        OnNextModal<QMessageBox>([&](QMessageBox& next) {
            boxes << next.text();
            QTest::mouseClick(next.button(QMessageBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    });
    ShowErrorBox(&form, "WriteFile function failed: /dev/ttyUSB0: Input/output error (errno 5)");
    ::close(reader);

    ASSERT_TRUE(WaitFor([&] { return boxes.size() == 2; })) << Str(boxes);
    EXPECT_EQ(Str(boxes[0]),
              "WriteFile function failed: /dev/ttyUSB0: Input/output error (errno 5)");
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("Cannot create file \"") + fifo))
        << Str(boxes[1]);
    EXPECT_FALSE(ErrorBoxShown());
    EXPECT_EQ(form.Adapter().JobFileName(), machine.folder.File("job.txt"));
}

// "Start" pressed while "Nacist" still reads the chosen file would run the text the editor held
// before: it is refused with a box, and once the file is in, "Start" runs it.
TEST(JobFileDialogs, StartWhileNacistStillLoadsRunsNothingAndSaysWhy) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open("M1=1*"));
    TForm1& form = *machine.form;
    // 2 M lines (14 MB): reading and indexing them keeps the file thread busy for some 0.1 s,
    // and the result reaches the window only through its event loop in any case.
    QByteArray big;
    for (int i = 0; i < 2'000'000; ++i) big += "M2=2*\r\n";
    machine.folder.Write(QStringLiteral("big.txt"), big);

    AnswerDialogWith(*machine.ticks, machine.folder.Path(QStringLiteral("big.txt")));
    Click(machine.Button("Button2"));
    ASSERT_TRUE(form.JobFileBusy()) << "the file was in before Start could be pressed";
    auto box = OnNextBox(*machine.ticks);
    Click(machine.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return box->seen; }));
    EXPECT_EQ(Str(box->text), "Nelze spustit, nacitani souboru jeste probiha.");
    EXPECT_TRUE(form.Adapter().StartEnabled());
    ASSERT_TRUE(WaitFor([&] { return !form.JobFileBusy(); }, 30000));
    ASSERT_TRUE(machine.TicksGoOn());
    EXPECT_TRUE(machine.Commands().isEmpty()) << Str(machine.Commands());
    EXPECT_FALSE(machine.simulator->TraceHas("RX", "M1=1*"));

    Click(machine.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return !machine.Commands().isEmpty(); }));
    EXPECT_EQ(Str(machine.Commands().first()), "M2=2*");
}

// ---- The job file dialog's name field ----

TEST(JobFileDialogs, EnterInNacistsNameFieldLeavesNoPopupAndTheFieldOpensSelected) {
    TempDir folder;
    folder.Write(QStringLiteral("Setup.ini"),
                 "[Serial]\nCom=COM" + folder.Path(QStringLiteral("no-port")).toUtf8() + "\n");
    QDir(folder.Path({})).mkpath(QStringLiteral("jobs/long"));
    const QString first = folder.Path(QStringLiteral("jobs/long/first.txt"));
    const QString second = folder.Path(QStringLiteral("jobs/second.txt"));
    folder.Write(QStringLiteral("jobs/long/first.txt"), "M1=1*");
    folder.Write(QStringLiteral("jobs/second.txt"), "M2=2*");
    auto form = MakeForm(folder);
    TickWatch ticks(*form);
    form->show();
    ASSERT_TRUE(Activate(*form));
    auto* dialog = Control<QFileDialog>(*form, "OpenDialog1");
    auto* memo = Control<JobEditor>(*form, "Memo1");
    auto box = ExpectBox();  // a path typed after the old one would fail to load

    AnswerDialogWith(ticks, first);
    Click(Control<QPushButton>(*form, "Button2"));
    ASSERT_TRUE(WaitFor([&] { return !form->JobFileBusy(); }));
    ASSERT_EQ(form->Adapter().JobFileName(), first.toStdString());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    for (QCompleter* completer : dialog->findChildren<QCompleter*>())
        EXPECT_FALSE(completer->popup()->isVisible());
    // The next click takes at once.
    auto* start = Control<QPushButton>(*form, "Button4");
    ClickThroughWindow(start);
    EXPECT_FALSE(start->isEnabled());

    bool allSelected = false;
    OnNextModalBetweenTicks<QFileDialog>(ticks, [&](QFileDialog& modal) {
        auto* name = modal.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        allSelected = WaitFor(
            [&] { return !name->text().isEmpty() && name->selectedText() == name->text(); });
        // Typing replaces the last path.
        AnswerDialogWith(ticks, second);
    });
    Click(Control<QPushButton>(*form, "Button2"));
    ASSERT_TRUE(WaitFor([&] { return !form->JobFileBusy(); }));
    EXPECT_TRUE(allSelected);
    EXPECT_EQ(form->Adapter().JobFileName(), second.toStdString());
    EXPECT_EQ(Str(memo->PlainText()), "M2=2*");
    EXPECT_FALSE(box->seen) << box->text.toStdString();
}

// Another job loaded after a run: the status line no longer describes the old run's lines and
// time. (The port is closed here, so "STOP" still waits for it.)
TEST_F(JobDialogs, LoadingAnotherJobForgetsTheStoppedRun) {
    memo->SetText(kThreeLines.toStdString());
    Click(Control<QPushButton>(*form, "Button4"));
    Click(Control<QPushButton>(*form, "Button7"));
    form->UpdateStatus();
    const QString before = form->StatusBar().StatusLabel()->PlainText();
    EXPECT_TRUE(before.contains(QStringLiteral("Radek -/3 | 0:00:0"))) << Str(before);

    folder.Write(QStringLiteral("other.txt"), "M1=1*\r\n");
    Load(folder.Path(QStringLiteral("other.txt")));
    form->UpdateStatus();
    const QString after = form->StatusBar().StatusLabel()->PlainText();
    EXPECT_FALSE(after.contains(QStringLiteral("Radek"))) << Str(after);
    EXPECT_FALSE(after.contains(QStringLiteral("0:00:0"))) << Str(after);
}

// ---- Patterns in the name field ----

// A window on a folder with no port, for the dialogs alone.
std::unique_ptr<TForm1> DialogWindow(TempDir& folder) {
    folder.Write(QStringLiteral("Setup.ini"),
                 "[Serial]\nCom=COM" + folder.Path(QStringLiteral("no-port")).toUtf8() + "\n");
    auto form = MakeForm(folder);
    form->show();
    EXPECT_TRUE(Activate(*form));
    return form;
}

// Types `text` into the dialog's name field and presses Enter (twice if the name completion took
// the first one, or the pattern was not yet taken).
void TypeAndEnter(QFileDialog& dialog, const QString& text, std::function<bool()> taken) {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    EXPECT_TRUE(WaitFor([&] { return name->hasFocus(); }));
    TypeText(text);
    PressKey(Qt::Key_Return);
    // Only into the dialog: once it is closed, Enter would press the window's focused button.
    if (!taken() && dialog.isVisible())
        PressKey(Qt::Key_Return);
}

// "*.txt" and Enter in "Ulozit" once wrote a file of that very name, replacing one without a
// question, and "Nacist" loaded it and remembered ".../*.txt". A pattern is a filter: the dialog
// stays open on the files that match it, in the folder the pattern names, and a name typed after
// it is taken as usual.
TEST(JobFileDialogs, APatternInTheNameFieldFiltersTheListAndIsNeverAFileName) {
    struct PatternCase {
        const char* name;
        const char* button;
        const char* pattern;
        const char* then;  // typed after the pattern: the file really chosen
    };
    const std::vector<PatternCase> cases = {
        {"Nacist, star", "Button2", "*.txt", "second.txt"},
        {"Nacist, brackets", "Button2", "[ab]*", "second.txt"},
        {"Ulozit, star", "Button3", "*.txt", "new"},
        {"Ulozit, question mark", "Button3", "job?.txt", "new"},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        QDir(folder.Path({})).mkdir(QStringLiteral("jobs"));
        folder.Write(QStringLiteral("jobs/second.txt"), "M2=2*");
        folder.Write(QStringLiteral("jobs/*.txt"), "old");
        auto form = DialogWindow(folder);
        TickWatch ticks(*form);
        const QString jobs = folder.Path(QStringLiteral("jobs"));
        bool stayedOpen = false;
        QStringList filters;
        QString shownFolder;
        OnNextModalBetweenTicks<QFileDialog>(ticks, [&](QFileDialog& dialog) {
            EXPECT_TRUE(Activate(dialog));
            const QString pattern = QString::fromLatin1(c.pattern);
            TypeAndEnter(dialog, jobs + u'/' + pattern,
                         [&] { return dialog.nameFilters() == QStringList{pattern}; });
            stayedOpen = dialog.isVisible();
            if (!stayedOpen) {
                // Taken as a file's name, checked below; its load may fail with a box.
                OnNextModal<QMessageBox>([](QMessageBox& box) { box.reject(); });
                return;
            }
            filters = dialog.nameFilters();
            shownFolder = dialog.directory().absolutePath();
            const QString chosen = jobs + u'/' + QString::fromLatin1(c.then);
            TypeAndEnter(dialog, chosen, [&] { return !dialog.isVisible(); });
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the dialog did not take " << Str(chosen);
                dialog.reject();
            }
        });
        Click(Control<QPushButton>(*form, c.button));
        ASSERT_TRUE(WaitFor([&] { return !form->JobFileBusy(); }));
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(Str(filters), c.pattern);
        EXPECT_EQ(Str(shownFolder), Str(jobs));
        EXPECT_EQ(folder.Read(QStringLiteral("jobs/*.txt")), QByteArray("old"));
        const QString expected = std::string(c.button) == "Button2"
                                     ? jobs + QStringLiteral("/second.txt")
                                     : jobs + QStringLiteral("/new.txt");
        EXPECT_EQ(form->Adapter().JobFileName(), expected.toStdString());
        EXPECT_EQ(Str(QDir(jobs).entryList(QDir::Files)), std::string(c.button) == "Button2"
                                                              ? "*.txt|second.txt"
                                                              : "*.txt|new.txt|second.txt");
        CancelModalHandlers();
    }
}

// Each dialog opens in the folder of the job file last loaded or saved, with its name in the
// name field, and with the field empty when there is none: never with "*.txt".
TEST(JobFileDialogs, TheNameFieldOpensWithTheLastJobFilesNameOrEmpty) {
    TempDir folder;
    QDir(folder.Path({})).mkpath(QStringLiteral("jobs/long"));
    folder.Write(QStringLiteral("jobs/long/first.txt"), "M1=1*");
    auto form = DialogWindow(folder);
    TickWatch ticks(*form);
    struct Seen {
        QString field;
        QString folder;
    };
    const auto open = [&](const char* button) {
        Seen seen;
        OnNextModalBetweenTicks<QFileDialog>(ticks, [&](QFileDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            seen.field = name->text();
            seen.folder = dialog.directory().absolutePath();
            dialog.reject();
        });
        Click(Control<QPushButton>(*form, button));
        return seen;
    };
    for (const char* button : {"Button2", "Button3"}) {
        SCOPED_TRACE(button);
        EXPECT_EQ(Str(open(button).field), "");
    }
    form->Adapter().SetJobFileName(folder.File("jobs/long/first.txt"));
    for (const char* button : {"Button2", "Button3"}) {
        SCOPED_TRACE(button);
        const Seen seen = open(button);
        EXPECT_EQ(Str(seen.field), "first.txt");
        EXPECT_EQ(Str(seen.folder), Str(folder.Path(QStringLiteral("jobs/long"))));
    }
}

}  // namespace
}  // namespace tarkelo::testing
