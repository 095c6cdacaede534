// The job file dialogs watch their folder only while they are open: a watched folder holding
// Setup.ini and the run journal would be read again after every piece's write. An opening still
// lists the files that came meanwhile.
#include <sys/stat.h>

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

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

}  // namespace
}  // namespace tarkelo::testing
