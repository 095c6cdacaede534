#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarkelo {

// The folders where the serial library looks for its lock files ("LCK..ttyUSB0"), in its order;
// it uses the first it may write.
std::vector<std::string> SerialLockFolders();

// The lock file's name for the device at `devicePath`: "/dev/pts/0" is "LCK..pts_0".
std::string SerialLockName(const std::string& devicePath);

// When a lock file of another process names the device at `devicePath` (character device
// `device`) and that process is not seen holding the device (no descriptor in /proc/<pid>/fd
// opens it), the operator's text naming the file and its owner: "Port drzi zamek
// /run/lock/LCK..pts_0 (uzivatel x, PID 1), jehoz proces port nema otevreny" (the last words only
// when the process's descriptors could be read). "" when there is no such lock, or its process
// holds the device (the port is simply busy).
std::string ForeignLockReport(const std::string& devicePath, dev_t device,
                              const std::vector<std::string>& folders = SerialLockFolders());

// The process named by the serial library's lock file for the device at `devicePath`; 0 when
// there is no such file or it names none.
long SerialLockHolder(const std::string& devicePath,
                      const std::vector<std::string>& folders = SerialLockFolders());

}  // namespace tarkelo
