/*
 * Run queues work under the mutex and Loop, on the worker thread, takes it in order. Each result
 * goes back as a queued call to the object's own thread. One condition variable serves both sides:
 * new work or stopping wakes Loop, a finished piece wakes Finish.
 */
#include "shell/file_worker.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tarkelo {

FileWorker::FileWorker(QObject* parent) : QObject(parent), thread_([this] { Loop(); }) {}

FileWorker::~FileWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FileWorker::Run(Work work) {
    ++pending_;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    changed_.notify_all();
}

void FileWorker::Finish() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queue_.empty() && !working_; });
    }
    // The results are waiting in this thread's event queue.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void FileWorker::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return;  // stopping, and nothing left to do
        Work work = std::move(queue_.front());
        queue_.pop_front();
        working_ = true;
        // Unlocked while the work runs, so Run can queue more without waiting for it.
        lock.unlock();
        std::function<void()> result = work();
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result)] {
                --pending_;
                if (result)
                    result();
            },
            Qt::QueuedConnection);
        lock.lock();
        // Cleared only after the result is posted, so Finish, once woken, finds it in the event
        // queue.
        working_ = false;
        changed_.notify_all();
    }
}

}  // namespace tarkelo
