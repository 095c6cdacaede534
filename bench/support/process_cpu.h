// Processor time of another process, read from /proc, for the benchmarks that hold a child's
// time against another's.
#pragma once

#include <sys/types.h>

namespace tarkelo::bench {

// User plus system time of process `pid` so far, all its threads, in seconds; 0 when /proc has no
// such process.
double ProcessCpuSeconds(pid_t pid);

}  // namespace tarkelo::bench
