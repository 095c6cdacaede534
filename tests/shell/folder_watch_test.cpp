// The job file dialogs watch their folder only while they are open: a watched folder holding
// Setup.ini and the run journal would be read again after every piece's write. An opening still
// lists the files that came meanwhile.
#include <sys/stat.h>

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "shell/job_file_dialogs.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// The inodes this process has inotify watches on, from the kernel's account of its descriptors.
std::set<unsigned long> WatchedInodes() {
    std::set<unsigned long> inodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fdinfo", error)) {
        std::ifstream info(entry.path());
        std::string line;
        while (std::getline(info, line)) {
            const std::size_t at = line.find(" ino:");
            if (line.rfind("inotify wd:", 0) == 0 && at != std::string::npos)
                inodes.insert(std::stoul(line.substr(at + 5), nullptr, 16));
        }
    }
    return inodes;
}

bool Watched(const QString& folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return WatchedInodes().count(static_cast<unsigned long>(info.st_ino)) > 0;
}

class FolderWatch : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.Write(QStringLiteral("Setup.ini"),
                     "[Serial]\nCom=COM" + folder.Path(QStringLiteral("no-port")).toUtf8() + "\n");
        folder.Write(QStringLiteral("job.txt"), "M1=1*");
        form = MakeForm(folder);
        form->show();
    }
    // "Nacist" or "Ulozit" (`button`), with `whileOpen` run on the open dialog before it is
    // cancelled.
    void OpenAndCancel(const char* button, std::function<void(QFileDialog&)> whileOpen) {
        auto seen = std::make_shared<bool>(false);
        OnNextModal<QFileDialog>([seen, whileOpen](QFileDialog& dialog) {
            whileOpen(dialog);
            *seen = true;
            dialog.reject();
        });
        Click(Control<QPushButton>(*form, button));
        ASSERT_TRUE(WaitFor([&] { return *seen; }));
    }
    TempDir folder;
    std::unique_ptr<TForm1> form;
};

TEST_F(FolderWatch, NoFolderIsWatchedWhileTheDialogsAreClosed) {
    const QString startFolder = QDir::currentPath();
    EXPECT_FALSE(Watched(startFolder)) << "at start-up";

    auto answered = AnswerFileDialog(folder.Path(QStringLiteral("job.txt")));
    Click(Control<QPushButton>(*form, "Button2"));
    ASSERT_TRUE(WaitFor([&] { return *answered && !form->JobFileBusy(); }));
    ASSERT_EQ(form->Adapter().JobFileName(), folder.File("job.txt"));

    for (const char* button : {"Button2", "Button3"}) {
        SCOPED_TRACE(button);
        bool watchedWhileOpen = false;
        OpenAndCancel(button, [&](QFileDialog&) {
            watchedWhileOpen = WaitFor([&] { return Watched(folder.Path({})); });
        });
        EXPECT_TRUE(watchedWhileOpen);
        EXPECT_FALSE(Watched(folder.Path({})));
        EXPECT_FALSE(Watched(startFolder));
    }
}

TEST_F(FolderWatch, AnOpeningListsTheFilesWrittenWhileItWasClosed) {
    auto answered = AnswerFileDialog(folder.Path(QStringLiteral("job.txt")));
    Click(Control<QPushButton>(*form, "Button2"));
    ASSERT_TRUE(WaitFor([&] { return *answered && !form->JobFileBusy(); }));

    folder.Write(QStringLiteral("later.txt"), "M2=2*");
    QFile::remove(folder.Path(QStringLiteral("job.txt")));
    bool listed = false;
    OpenAndCancel("Button2", [&](QFileDialog& dialog) {
        const QFileSystemModel* model = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        listed = WaitFor([&] {
            const QModelIndex shown = model->index(folder.Path({}));
            QStringList names;
            for (int row = 0; row < model->rowCount(shown); ++row)
                names << model->index(row, 0, shown).data().toString();
            return names.contains(QStringLiteral("later.txt")) &&
                   !names.contains(QStringLiteral("job.txt"));
        });
    });
    EXPECT_TRUE(listed);
}

// The opening selects the last job's name, so that the name typed replaces it. The fresh listing
// comes in after the dialog is up, often before its name field has the focus (over another box,
// on a loaded machine); rows that came or went move the list's selection, and the dialog writes
// the selected name into the field again. The name stays selected, and the name typed once the
// operator reaches the field is the file's whole name, not one added to the last.
TEST_F(FolderWatch, ANameTypedReplacesTheLastOneWhenTheListingComesInLate) {
    folder.Write(QStringLiteral("a.txt"), "M2=2*");
    auto answered = AnswerFileDialog(folder.Path(QStringLiteral("job.txt")));
    Click(Control<QPushButton>(*form, "Button2"));
    ASSERT_TRUE(WaitFor([&] { return *answered && !form->JobFileBusy(); }));

    QString selected;
    OnNextModal<QFileDialog>([&](QFileDialog& dialog) {
        QLineEdit* name = FileNameField(dialog);
        EXPECT_TRUE(WaitFor([&] { return name->selectedText() == QStringLiteral("job.txt"); }));
        // The field without the focus yet, its name selected, and a row going from the list.
        name->clearFocus();
        name->selectAll();
        QFile::remove(folder.Path(QStringLiteral("a.txt")));
        const QFileSystemModel* model = dialog.findChild<QFileSystemModel*>();
        EXPECT_TRUE(
            WaitFor([&] { return !model->index(folder.Path(QStringLiteral("a.txt"))).isValid(); }));
        QTest::qWait(50);  // the dialog's answer to the list's change
        selected = name->selectedText();
        EXPECT_TRUE(Activate(dialog));
        EXPECT_TRUE(Focus(name));
        TypeText(QStringLiteral("new.txt"));
        PressKey(Qt::Key_Return);
        if (dialog.isVisible())
            dialog.reject();
    });
    Click(Control<QPushButton>(*form, "Button3"));
    ASSERT_TRUE(WaitFor([&] { return !form->JobFileBusy(); }));
    EXPECT_EQ(Str(selected), "job.txt");
    EXPECT_EQ(form->Adapter().JobFileName(), folder.File("new.txt"));
}

// With a run going in the folder of Setup.ini, where the run journal and the record are written at
// every piece and which also holds job files: the dialogs were on it, and while they are closed
// nothing in the program watches it.
TEST(FolderWatchDuringARun, NothingWatchesTheSettingsFolderWhileTheRunMakesPieces) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open("M1=a*\r\nLOOP\r\nM2=d*\r\nENDL\r\n"));
    for (int i = 0; i < 20; ++i) machine.folder.Write(QStringLiteral("job%1.txt").arg(i), "M1=1*");
    machine.form->findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("1000"));
    TForm1& form = *machine.form;
    const QString watchedFolder = machine.folder.Path({});
    Click(machine.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return form.Engine().Pieces().Get() >= 1; }, 20000));

    for (const char* button : {"Button2", "Button3"}) {
        SCOPED_TRACE(button);
        bool watchedWhileOpen = false;
        auto seen = std::make_shared<bool>(false);
        OnNextModalBetweenTicks<QFileDialog>(*machine.ticks, [&, seen](QFileDialog& dialog) {
            watchedWhileOpen = WaitFor([&] { return Watched(watchedFolder); });
            *seen = true;
            dialog.reject();
        });
        QMetaObject::invokeMethod(machine.Button(button), "click", Qt::QueuedConnection);
        ASSERT_TRUE(WaitFor([&] { return *seen; }));
        EXPECT_TRUE(watchedWhileOpen) << "the dialog was not on the settings folder";

        // The run goes on, piece after piece, with nothing watching.
        const std::int64_t made = form.Engine().Pieces().Get() + 2;
        bool watchedMeanwhile = false;
        ASSERT_TRUE(WaitFor(
            [&] {
                watchedMeanwhile = watchedMeanwhile || Watched(watchedFolder);
                return form.Engine().Pieces().Get() >= made;
            },
            20000));
        EXPECT_FALSE(watchedMeanwhile);
        EXPECT_FALSE(form.Adapter().StartEnabled()) << "the run ended";
    }
}

}  // namespace
}  // namespace tarkelo::testing
