#pragma once

#include <sys/types.h>

#include <string>

namespace tarkelo {

// Where the kernel lists the devices its console writes to; tests hand a file of their own.
inline constexpr const char* kSystemConsolesFile = "/proc/consoles";

// True when the character device `device` (an st_rdev) is one the kernel's console uses, as
// `consolesFile` lists it: each line names a device and ends with its number ("ttyS0 -W- (EC p a)
// 4:64"). "tty0" stands for whichever virtual terminal is in front, so it covers tty1 to tty63.
// An unreadable list refuses nothing.
bool IsSystemConsole(dev_t device, const std::string& consolesFile = kSystemConsolesFile);

}  // namespace tarkelo
