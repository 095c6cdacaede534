// The counts that fsync_shim keeps in its file, read by the benchmarks that load it.
#pragma once

#include <string>

namespace tarkelo::bench {

// The file's whole content, each count a call of that name since the process started.
struct SyncCounts {
    unsigned long long fsync = 0;
    unsigned long long fdatasync = 0;
    unsigned long long syncFileRange = 0;
    unsigned long long msync = 0;
    unsigned long long syncfs = 0;

    unsigned long long Total() const { return fsync + fdatasync + syncFileRange + msync + syncfs; }
};

}  // namespace tarkelo::bench
