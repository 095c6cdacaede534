#include "shell/file_worker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

namespace tarkelo {

FileWorker::FileWorker(QObject* parent)
    : QObject(parent), worker_(QStringLiteral("tarkelo-files")) {}

void FileWorker::Run(Work work) {
    ++pending_;
    worker_.Post([this, work = std::move(work)] {
        std::function<void()> result = work();
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result)] {
                --pending_;
                if (result)
                    result();
            },
            Qt::QueuedConnection);
    });
}

void FileWorker::Finish() {
    worker_.Wait();
    // The results are waiting in this thread's event queue.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

}  // namespace tarkelo
