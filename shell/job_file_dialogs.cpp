#include "shell/job_file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <memory>
#include <utility>

#include "core/error.h"
#include "job/job_file.h"
#include "job/job_text.h"
#include "shell/error_box.h"
#include "shell/file_worker.h"
#include "shell/form_layout.h"
#include "shell/handler_guard.h"
#include "widgets/job_editor.h"

namespace tarkelo {

namespace {

// The path the operator chose in a dialog, as the file system spells it.
std::string ChosenPath(const QFileDialog& dialog) {
    const QByteArray path = QFile::encodeName(dialog.selectedFiles().value(0));
    return {path.constData(), std::size_t(path.size())};
}

// The model that lists a dialog's folder; null for a dialog without one (the desktop's).
QFileSystemModel* FolderModel(const QFileDialog& dialog) {
    return dialog.findChild<QFileSystemModel*>();
}

// A closed dialog watches no folder. Its model would otherwise keep watching the folder it last
// showed (and any the name completion walked through), the one of Setup.ini and the run journal
// as often as not, and gather every file there again after each piece's write.
void StopWatching(const QFileDialog& dialog) {
    if (QFileSystemModel* model = FolderModel(dialog))
        model->setOption(QFileSystemModel::DontWatchForChanges, true);
}

// An opening watches again and reads the folder afresh: files came and went while nothing
// watched. The model reads a folder anew only when its root comes back to it, so the root moves
// away, to the list of drives (nothing read there, nothing watched), and back.
void WatchAfresh(const QFileDialog& dialog) {
    QFileSystemModel* model = FolderModel(dialog);
    if (model == nullptr)
        return;
    model->setOption(QFileSystemModel::DontWatchForChanges, false);
    const QString shown = model->rootPath();
    model->setRootPath(QString());
    model->setRootPath(shown);
}

// The fresh listing comes in from the model's thread after the dialog is up. Rows that came or
// went move the list's selection, and the dialog then writes the selected file's name into the
// name field again while the field has no focus yet; that dropped the opening's selection of the
// name, and the name the operator typed next was added to the old one ("job.txt/tmp/new.txt").
// So while the field has no focus and still holds the name the opening selected, that name is
// selected again whenever it loses its selection; in the field, the operator's keys and clicks
// decide.
QMetaObject::Connection KeepOpeningNameSelected(QLineEdit& name) {
    auto selected = std::make_shared<QString>();  // the name the opening selected, once it has
    return QObject::connect(&name, &QLineEdit::selectionChanged, &name, [&name, selected] {
        if (name.hasFocus() || name.text().isEmpty())
            return;
        if (selected->isEmpty() && name.selectedText() == name.text())
            *selected = name.text();
        else if (!name.hasSelectedText() && name.text() == *selected)
            name.selectAll();
    });
}

// ExecJobFileDialog with the dialog's folder watched only while it is open.
int ExecWatchingWhileOpen(QFileDialog& dialog, const std::string& lastPath) {
    struct Closing {
        const QFileDialog& dialog;
        QMetaObject::Connection keepSelected;
        ~Closing() {
            QObject::disconnect(keepSelected);
            StopWatching(dialog);
        }
    } closing{dialog, {}};
    if (QLineEdit* name = FileNameField(dialog))
        closing.keepSelected = KeepOpeningNameSelected(*name);
    WatchAfresh(dialog);
    return ExecJobFileDialog(dialog, lastPath);
}

}  // namespace

QLineEdit* FileNameField(const QFileDialog& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

bool IsNamePattern(const QString& typed) {
    const QString name = typed.mid(typed.lastIndexOf(u'/') + 1);
    return name.contains(u'*') || name.contains(u'?') || name.contains(u'[');
}

void JobFileDialog::accept() {
    const QLineEdit* name = FileNameField(*this);
    if (name != nullptr && IsNamePattern(name->text())) {
        ShowOnly(name->text());
        return;
    }
    QFileDialog::accept();
}

void JobFileDialog::ShowOnly(const QString& pattern) {
    const qsizetype slash = pattern.lastIndexOf(u'/');
    if (slash >= 0) {
        // "jobs/*.txt", "/data/*.txt": the folder the pattern names, if there is one.
        const QString folder = pattern.left(slash + 1);
        const QDir place(QDir(directory()).absoluteFilePath(folder));
        if (place.exists())
            setDirectory(place.absolutePath());
    }
    const QString filter = pattern.mid(slash + 1);
    setNameFilter(filter);
    // The pattern stays in the field, selected, as the list now shows it: typing a name
    // replaces it.
    if (QLineEdit* name = FileNameField(*this)) {
        name->setText(filter);
        name->selectAll();
    }
}

JobFileDialogs::JobFileDialogs(JobEditor& editor, QFileDialog& open, QFileDialog& save,
                               HandlerGuard& guard, std::function<std::string()> lastName,
                               std::function<void(std::string)> rememberName)
    : editor_(editor),
      open_(open),
      save_(save),
      guard_(guard),
      lastName_(std::move(lastName)),
      rememberName_(std::move(rememberName)),
      files_(std::make_unique<FileWorker>()) {
    StopWatching(open_);
    StopWatching(save_);
    QObject::connect(&editor_, &JobEditor::edited, &editor_, [this] {
        const bool before = Unsaved();
        ++revision_;
        TellUnsaved(before);
    });
}

void JobFileDialogs::TellUnsaved(bool before) {
    if (before != Unsaved() && OnUnsavedChanged)
        OnUnsavedChanged(Unsaved());
}

void JobFileDialogs::Saved(std::uint64_t revision) {
    const bool before = Unsaved();
    savedRevision_ = revision;
    TellUnsaved(before);
}

void JobFileDialogs::MarkSaved() {
    Saved(revision_);
}

Result<bool> JobFileDialogs::KeepEdits() {
    if (!Unsaved())
        return true;
    enum Answer : std::size_t { kSave, kDrop, kCancel };
    switch (AskOperator(editor_.window(), "SaveChangesBox", "Ulozit zmeny?",
                        {"Ulozit", "Neukladat", "Zrusit"}, kCancel)) {
        case kSave:
            return SaveAndWait();
        case kDrop:
            return true;
        default:
            return false;
    }
}

Result<bool> JobFileDialogs::SaveAndWait() {
    if (ExecWatchingWhileOpen(save_, lastName_()) != QDialog::Accepted)
        return false;
    files_->Finish();  // a save asked for before is written first
    const std::string path = ChosenPath(save_);
    const std::uint64_t revision = revision_;
    if (auto failure =
            HandlerGuard::Attempt([&] { SaveJobFile(path, WithCrLf(editor_.Content().Bytes())); }))
        return Failure{*failure};
    rememberName_(path);
    Saved(revision);
    return true;
}

JobFileDialogs::~JobFileDialogs() = default;

bool JobFileDialogs::Busy() const {
    return files_->Busy();
}

void JobFileDialogs::Finish() {
    files_->Finish();
}

void JobFileDialogs::RefuseWhileLoading() const {
    if (Loading())
        throw Error("Nelze spustit, nacitani souboru jeste probiha.");
}

void JobFileDialogs::Load() {
    const Result<bool> goOn = KeepEdits();
    if (!goOn)
        throw Error(goOn.error());
    if (!*goOn)
        return;
    if (ExecWatchingWhileOpen(open_, lastName_()) != QDialog::Accepted) {
        return;
    }
    // The file is read and indexed on the file thread; the editor takes it in one move.
    ReadOnFileThread(ChosenPath(open_), [this](const std::string& path, JobText text) {
        editor_.LoadText(std::move(text));
        MarkSaved();
        rememberName_(path);
        if (OnLoaded)
            OnLoaded();
    });
}

void JobFileDialogs::LoadRemembered(const std::string& path, std::function<void()> then) {
    // As "Nacist", but the editor takes the text as the program's own (no step to take back).
    ReadOnFileThread(path, [this, then = std::move(then)](const std::string&, JobText text) {
        editor_.TakeText(std::move(text));
        MarkSaved();
        then();
    });
}

void JobFileDialogs::ReadOnFileThread(const std::string& path,
                                      std::function<void(const std::string&, JobText)> take) {
    ++loads_;
    files_->Run([this, path, take = std::move(take),
                 basis = editor_.FactsBasis()]() -> std::function<void()> {
        auto text = std::make_shared<JobText>();
        if (auto failure =
                HandlerGuard::Attempt([&] { *text = PreparedJobText(ReadJobFile(path), basis); })) {
            return [this, failure] {
                --loads_;
                guard_.Report(failure);
            };
        }
        return [this, path, text, take] {
            --loads_;
            take(path, std::move(*text));
        };
    });
}

void JobFileDialogs::Save() {
    if (ExecWatchingWhileOpen(save_, lastName_()) != QDialog::Accepted) {
        return;
    }
    // The text as it is now is written on the file thread; an edit meanwhile makes the editor a
    // copy of its own, so the file gets the text of the moment of the click.
    files_->Run([this, path = ChosenPath(save_), text = editor_.Content().SharedBytes(),
                 revision = revision_]() -> std::function<void()> {
        if (auto failure = HandlerGuard::Attempt([&] { SaveJobFile(path, WithCrLf(*text)); }))
            return [this, failure] { guard_.Report(failure); };
        return [this, path, revision] {
            rememberName_(path);
            Saved(revision);  // edits made while it was written are still unsaved
        };
    });
}

}  // namespace tarkelo
