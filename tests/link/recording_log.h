#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "link/link_state.h"
#include "link/traffic_log.h"

namespace tarkelo::testing {

// A traffic log that keeps every report together with the link state at the moment it came.
class RecordingLog final : public TrafficLog {
  public:
    enum class Kind { Command, Poll, Received };
    struct Entry {
        Kind kind;
        std::string text;
        LinkState state_then;
    };

    explicit RecordingLog(const LinkState& state) : state_(state) {}

    void LogCommand(std::string_view command) override { Add(Kind::Command, command); }
    void LogPoll(std::string_view poll) override { Add(Kind::Poll, poll); }
    void LogReceived(std::string_view chunk) override { Add(Kind::Received, chunk); }

    std::vector<Entry> entries;

  private:
    void Add(Kind kind, std::string_view text) {
        entries.push_back({kind, std::string(text), state_});
    }

    const LinkState& state_;
};

}  // namespace tarkelo::testing
