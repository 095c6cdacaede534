#include "core/durable_write.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace tarkelo {

namespace {

// The write to end the process after; 0 when no test asked for one.
long CrashPoint() {
    const char* text = std::getenv("TARKELO_CRASH_AT_DURABLE_WRITE");
    if (text == nullptr)
        return 0;
    char* end = nullptr;
    const long point = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && point > 0 ? point : 0;
}

const long crashPoint = CrashPoint();
// Writes may complete on the file worker's thread as well as on the window's.
std::atomic<long> writesDone{0};
std::atomic<DurableWriteWatcher> watcher{nullptr};

}  // namespace

void DurableWriteDone() {
    if (const DurableWriteWatcher watching = watcher.load(std::memory_order_acquire))
        watching();
    if (crashPoint == 0)
        return;
    if (writesDone.fetch_add(1, std::memory_order_relaxed) + 1 == crashPoint)
        std::raise(SIGKILL);
}

long DurableWritesDone() {
    return writesDone.load(std::memory_order_relaxed);
}

void WatchDurableWrites(DurableWriteWatcher watching) {
    watcher.store(watching, std::memory_order_release);
}

}  // namespace tarkelo
