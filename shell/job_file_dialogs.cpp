#include "shell/job_file_dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <memory>
#include <utility>

#include "core/error.h"
#include "job/job_file.h"
#include "job/job_text.h"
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

}  // namespace

JobFileDialogs::JobFileDialogs(JobEditor& editor, QFileDialog& open, QFileDialog& save,
                               HandlerGuard& guard, std::function<void(std::string)> rememberName)
    : editor_(editor),
      open_(open),
      save_(save),
      guard_(guard),
      rememberName_(std::move(rememberName)),
      files_(std::make_unique<FileWorker>()) {}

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
    if (ExecJobFileDialog(open_) != QDialog::Accepted) {
        return;
    }
    // The file is read and indexed on the file thread; the editor takes it in one move.
    ++loads_;
    files_->Run([this, path = ChosenPath(open_)]() -> std::function<void()> {
        auto text = std::make_shared<JobText>();
        if (auto failure = HandlerGuard::Attempt([&] { text->Assign(ReadJobFile(path)); })) {
            return [this, failure] {
                --loads_;
                guard_.Report(failure);
            };
        }
        return [this, path, text] {
            --loads_;
            editor_.TakeText(std::move(*text));
            rememberName_(path);
            if (OnLoaded)
                OnLoaded();
        };
    });
}

void JobFileDialogs::Save() {
    if (ExecJobFileDialog(save_) != QDialog::Accepted) {
        return;
    }
    // The text as it is now is written on the file thread; an edit meanwhile makes the editor a
    // copy of its own, so the file gets the text of the moment of the click.
    files_->Run([this, path = ChosenPath(save_),
                 text = editor_.Content().SharedBytes()]() -> std::function<void()> {
        if (auto failure = HandlerGuard::Attempt([&] { SaveJobFile(path, WithCrLf(*text)); }))
            return [this, failure] { guard_.Report(failure); };
        return [this, path] { rememberName_(path); };
    });
}

}  // namespace tarkelo
