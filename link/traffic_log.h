#pragma once

#include <string_view>

namespace tarkelo {

// Where the protocol reports the traffic; the communication log decides what to show.
class TrafficLog {
  public:
    virtual ~TrafficLog() = default;
    virtual void LogCommand(std::string_view command) = 0;
    virtual void LogPoll(std::string_view poll) = 0;
    virtual void LogReceived(std::string_view chunk) = 0;
};

// A log that shows nothing, for tools and tests that do not watch the traffic.
class NoTrafficLog final : public TrafficLog {
  public:
    void LogCommand(std::string_view) override {}
    void LogPoll(std::string_view) override {}
    void LogReceived(std::string_view) override {}
};

}  // namespace tarkelo
