#pragma once

#include <functional>
#include <memory>
#include <string>

class QFileDialog;

namespace tarkelo {

class FileWorker;
class HandlerGuard;
class JobEditor;

// "Nacist" and "Ulozit": the job file dialogs, with the file read or written on a thread of its
// own, so the ticks go on meanwhile. The editor and the remembered job file name change only once
// the file is read or written; a failure goes to the error box.
class JobFileDialogs {
  public:
    // `rememberName` stores the job file name (JmenoProgramu) after a successful load or save.
    JobFileDialogs(JobEditor& editor, QFileDialog& open, QFileDialog& save, HandlerGuard& guard,
                   std::function<void(std::string)> rememberName);
    // Finishes the work asked for; hands back no results.
    ~JobFileDialogs();

    void Load();
    void Save();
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
    JobEditor& editor_;
    QFileDialog& open_;
    QFileDialog& save_;
    HandlerGuard& guard_;
    std::function<void(std::string)> rememberName_;
    std::unique_ptr<FileWorker> files_;
    int loads_ = 0;  // only on the window's thread
};

}  // namespace tarkelo
