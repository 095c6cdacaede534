// A shared library loaded with LD_PRELOAD into a process under measurement: it counts the
// process's calls that force data to disk and can make each fsync and fdatasync slow, as a busy
// or worn-out disk would.
//   TARKELO_SYNC_COUNTS=FILE   the counts, added into FILE (SyncCounts of sync_counts.h, made
//                              and zeroed by the benchmark) as the calls come, so that the
//                              benchmark reads them at any moment without asking the process; a
//                              process the measured one starts adds its own calls to them
//   TARKELO_SYNC_DELAY_MS=N    N milliseconds of sleep before every fsync and fdatasync
// A call is counted as it starts, so a count read during a slow sync already holds it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "sync_counts.h"

namespace {

tarkelo::bench::SyncCounts* counts = nullptr;
long delayNs = 0;

// Before main, so that no sync of the process goes uncounted.
__attribute__((constructor)) void OpenCounts() {
    if (const char* delay = std::getenv("TARKELO_SYNC_DELAY_MS"))
        delayNs = std::strtol(delay, nullptr, 10) * 1'000'000L;
    const char* path = std::getenv("TARKELO_SYNC_COUNTS");
    if (path == nullptr || *path == '\0')
        return;
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    void* mapped = ::mmap(nullptr, sizeof(tarkelo::bench::SyncCounts), PROT_READ | PROT_WRITE,
                          MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED)
        counts = static_cast<tarkelo::bench::SyncCounts*>(mapped);
    ::close(fd);
}

void Count(unsigned long long tarkelo::bench::SyncCounts::*which) {
    if (counts != nullptr)
        __atomic_fetch_add(&(counts->*which), 1ULL, __ATOMIC_RELAXED);
}

void Delay() {
    if (delayNs <= 0)
        return;
    timespec wait{delayNs / 1'000'000'000L, delayNs % 1'000'000'000L};
    while (::nanosleep(&wait, &wait) != 0) {
    }
}

// The next definition of `name` after this library's: libc's.
template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    Count(&tarkelo::bench::SyncCounts::fsync);
    Delay();
    return next(fd);
}

int fdatasync(int fd) {
    static const auto next = Next<int (*)(int)>("fdatasync");
    Count(&tarkelo::bench::SyncCounts::fdatasync);
    Delay();
    return next(fd);
}

int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
    static const auto next = Next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    Count(&tarkelo::bench::SyncCounts::syncFileRange);
    return next(fd, offset, count, flags);
}

int msync(void* address, size_t length, int flags) {
    static const auto next = Next<int (*)(void*, size_t, int)>("msync");
    Count(&tarkelo::bench::SyncCounts::msync);
    return next(address, length, flags);
}

int syncfs(int fd) noexcept {
    static const auto next = Next<int (*)(int)>("syncfs");
    Count(&tarkelo::bench::SyncCounts::syncfs);
    return next(fd);
}

}  // extern "C"
