#pragma once

#include <string>

namespace tarkelo::testing {

// A pseudo-terminal standing in for the serial line, in raw mode: the program opens the device
// by its path, the test or benchmark plays the controller on the master end, which does not
// block. The device stays open here too, so the terminal lives while the program has its port
// closed.
class RawPty {
  public:
    RawPty();
    ~RawPty();
    RawPty(const RawPty&) = delete;
    RawPty& operator=(const RawPty&) = delete;

    bool Ok() const { return master_ >= 0 && !devicePath_.empty(); }
    int Master() const { return master_; }
    const std::string& DevicePath() const { return devicePath_; }

  private:
    int master_ = -1;
    int device_ = -1;
    std::string devicePath_;
};

}  // namespace tarkelo::testing
