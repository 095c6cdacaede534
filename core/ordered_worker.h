#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <functional>

#include "core/work_queue.h"

namespace tarkelo {

// One thread of its own that does work in the order it is posted, one piece at a time: the
// program's one way to keep a disk, a database or a device listing off the window's thread.
//
// Each piece is a queued call to a QObject living on the worker's QThread, so the thread's event
// loop keeps the order and nothing else has to. A piece that has a result for the poster hands it
// back the same way (QMetaObject::invokeMethod to an object of the poster's thread).
//
// Destroying the worker does what was posted before, then ends the thread: a save asked for is
// never cut short. The work must not throw (nothing would catch it on the worker's thread).
class OrderedWorker final : public WorkQueue {
  public:
    // `name` is the thread's name, as a debugger or `top -H` shows it.
    explicit OrderedWorker(const QString& name);
    ~OrderedWorker() override;
    OrderedWorker(const OrderedWorker&) = delete;
    OrderedWorker& operator=(const OrderedWorker&) = delete;

    // Queues `work` after everything posted before it; returns at once. Any thread may post.
    void Post(std::function<void()> work) override;
    // Returns once everything posted so far has run. Not from the worker's own work (it would
    // wait for itself).
    void Wait() override;
    // True on the worker's thread: for checks that a piece runs where it should.
    bool OnWorkerThread() const;

  private:
    QThread thread_;
    QObject context_;  // lives on thread_: the queued calls run there
};

}  // namespace tarkelo
