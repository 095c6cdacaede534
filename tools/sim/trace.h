#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tarkelo::sim {

// The simulator's log of the traffic: one line per read or write,
// "<seconds of the monotonic clock> RX|TX <bytes, C escapes>", long runs shortened.
class Trace {
  public:
    Trace() = default;
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    ~Trace();

    bool Open(const std::string& path);
    void Log(std::string_view direction, std::string_view bytes);

    // The bytes as they stand in a trace line.
    static std::string Escape(std::string_view bytes);

  private:
    std::FILE* file_ = nullptr;
};

}  // namespace tarkelo::sim
