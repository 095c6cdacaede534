#pragma once

#include <QFileDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/result.h"
#include "job/job_text.h"

class QLineEdit;

namespace tarkelo {

class FileWorker;
class HandlerGuard;
class JobEditor;

// Whether a name typed into a file dialog is a pattern ("*.txt", "job?.txt", "[ab]*"): one with
// "*", "?" or "[" in its last part. Such a name shows the files that match it and is never taken
// as a file's name.
bool IsNamePattern(const QString& typed);

// The name field of a file dialog of our own (not the desktop's); null if it has none.
QLineEdit* FileNameField(const QFileDialog& dialog);

// The dialog of "Nacist" and of "Ulozit" (OpenDialog1, SaveDialog1). A pattern typed into its
// name field and accepted (Enter, "Open", "Save") becomes the list's filter, in the folder the
// pattern names if it names one, and the dialog stays open: before, "*.txt" and Enter in "Ulozit"
// wrote a file of that very name, replacing one without a question, and "Nacist" then loaded it
// and remembered ".../*.txt".
class JobFileDialog : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;

    void accept() override;

  private:
    void ShowOnly(const QString& pattern);
};

// "Nacist" and "Ulozit": the job file dialogs, with the file read or written on a thread of its
// own, so the ticks go on meanwhile. A dialog watches its folder only while it is open, and reads
// it afresh on opening: nothing watches a folder while a run goes. The editor and the remembered
// job file name change only once the file is read or written; a failure goes to the error box.
class JobFileDialogs {
  public:
    // `lastName` gives the job file name (JmenoProgramu), which the dialogs open with;
    // `rememberName` stores it after a successful load or save.
    JobFileDialogs(JobEditor& editor, QFileDialog& open, QFileDialog& save, HandlerGuard& guard,
                   std::function<std::string()> lastName,
                   std::function<void(std::string)> rememberName);
    // Finishes the work asked for; hands back no results.
    ~JobFileDialogs();

    // "Nacist" asks first what becomes of edits not yet saved ("Ulozit zmeny?").
    void Load();
    // The job remembered from the last time (JmenoProgramu), read on the file thread as "Nacist"
    // reads one; `then` runs once the editor holds it (not after a failure, which the error box
    // shows).
    void LoadRemembered(const std::string& path, std::function<void()> then);
    void Save();
    // Before the text is lost (the window closes, "Nacist"): edits not yet saved are saved,
    // dropped or kept, as the operator answers "Ulozit zmeny?" ([Ulozit] [Neukladat] [Zrusit]).
    // True when the caller may go on; a failed save comes back as the failure.
    Result<bool> KeepEdits();
    // Whether the editor holds the operator's edits that are in no file (a text the program puts
    // in counts as the file's); OnUnsavedChanged hears each change.
    bool Unsaved() const { return revision_ != savedRevision_; }
    std::function<void(bool unsaved)> OnUnsavedChanged;
    // The editor's text is now the job file's (read at start-up).
    void MarkSaved();
    // True while a chosen file is still being read or written.
    bool Busy() const;
    // True from the choice of a file in "Nacist" until the editor holds it or its failure is shown.
    bool Loading() const { return loads_ > 0; }
    // Throws "Nelze spustit, nacitani souboru jeste probiha." while Loading(): a run started then
    // would take the text the editor held before "Nacist".
    void RefuseWhileLoading() const;
    // Called once the editor holds a loaded file.
    std::function<void()> OnLoaded;
    // Waits for the files still being written (the window closes): a save is never cut short.
    void Finish();

  private:
    // Reads and prepares the job file at `path` on the file thread; `take` gets it on the
    // window's thread, a failure goes to the error box. "Start" is refused meanwhile.
    void ReadOnFileThread(const std::string& path,
                          std::function<void(const std::string&, JobText)> take);
    // "Ulozit" with the file written before it returns; false when the dialog was cancelled.
    Result<bool> SaveAndWait();
    void Saved(std::uint64_t revision);
    void TellUnsaved(bool before);

    JobEditor& editor_;
    QFileDialog& open_;
    QFileDialog& save_;
    HandlerGuard& guard_;
    std::function<std::string()> lastName_;
    std::function<void(std::string)> rememberName_;
    std::unique_ptr<FileWorker> files_;
    int loads_ = 0;  // only on the window's thread
    // The editor's changes counted, and the count when its text was last the file's.
    std::uint64_t revision_ = 0;
    std::uint64_t savedRevision_ = 0;
};

}  // namespace tarkelo
