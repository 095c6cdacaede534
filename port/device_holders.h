#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace tarkelo {

// Whether a process has a descriptor open on a character device, as far as this process may see.
enum class Holding { Yes, No, Unknown };

// Whether process `pid` has a descriptor open on the character device `device`. Another user's
// descriptors cannot be seen without privileges: Unknown.
Holding HoldsDevice(long pid, dev_t device);

// A process other than this one that has a descriptor open on the character device `device`,
// found among those whose descriptors this process may see; 0 when none is found.
long DeviceHolder(dev_t device);

// The process holding an exclusive lock (flock) on the file `info` describes, as /proc/locks
// tells; 0 when there is none.
long FlockHolder(const struct stat& info);

// The program that keeps the device at `devicePath` (`info` its stat) busy: the one named by the
// serial library's lock file when it has the device open, else the one holding a lock on the
// device, else any other process with the device open (a program that only set the terminal's
// exclusive mode). 0 when none is found, or when the lock is this process's own.
long BusyDeviceHolder(const std::string& devicePath, const struct stat& info);

}  // namespace tarkelo
