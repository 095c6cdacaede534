#pragma once

#include <string_view>

namespace tarkelo {

// Where the protocol reports the traffic; the communication log decides what to show. A watcher
// overrides only what it watches.
class TrafficLog {
  public:
    virtual ~TrafficLog() = default;
    virtual void LogCommand(std::string_view /*command*/) {}
    virtual void LogPoll(std::string_view /*poll*/) {}
    virtual void LogReceived(std::string_view /*chunk*/) {}
};

// A log that shows nothing, for tools and tests that do not watch the traffic.
class NoTrafficLog final : public TrafficLog {};

}  // namespace tarkelo
