#include "core/ordered_worker.h"

#include <QMetaObject>
#include <utility>

namespace tarkelo {

OrderedWorker::OrderedWorker(const QString& name) {
    thread_.setObjectName(name);
    context_.moveToThread(&thread_);
    thread_.start();
}

OrderedWorker::~OrderedWorker() {
    // quit() alone would end the loop after the batch it is in, dropping what was posted while
    // that batch ran; waiting first makes the drain whole.
    Wait();
    thread_.quit();
    thread_.wait();
}

void OrderedWorker::Post(std::function<void()> work) {
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

void OrderedWorker::Wait() {
    // Queued after everything posted so far, so when it has run, all of that has.
    QMetaObject::invokeMethod(
        &context_, [] {}, Qt::BlockingQueuedConnection);
}

bool OrderedWorker::OnWorkerThread() const {
    return QThread::currentThread() == &thread_;
}

}  // namespace tarkelo
