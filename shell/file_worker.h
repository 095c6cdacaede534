#pragma once

#include <QObject>
#include <functional>

#include "core/ordered_worker.h"

namespace tarkelo {

// Reads and writes job files on a thread of its own, one piece of work after another in the
// order asked, and hands each result back to the window's thread, so the tick never waits for
// a disk: a 1 M-line job (24.6 MB) takes about 0.15 s to read, index and work out its facts
// (job/job_facts.h), and a save waits for its data to reach the disk.
class FileWorker : public QObject {
    Q_OBJECT
  public:
    // Runs on the worker thread and returns what then runs on the window's thread.
    using Work = std::function<std::function<void()>()>;

    explicit FileWorker(QObject* parent = nullptr);
    // Finishes all the work asked for (a save is never cut short) but hands back no results:
    // they are queued to this object, which is gone by then.
    ~FileWorker() override = default;

    void Run(Work work);
    // True from Run until the work's result has run.
    bool Busy() const { return pending_ > 0; }
    // Waits until all the work asked for is done and its results have run.
    void Finish();

  private:
    int pending_ = 0;  // only on the window's thread
    // Last, so that it is the first to go: the work it still does hands results to this object.
    OrderedWorker worker_;
};

}  // namespace tarkelo
