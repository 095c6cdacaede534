#pragma once

#include <string>
#include <string_view>

#include "link/byte_channel.h"

namespace tarkelo::dryrun {

// A motor controller that answers every status poll "Mn?*" with "Mn=OK*" one tick later and
// never answers a command. With answers off it never says anything.
class SimulatedController final : public ByteChannel {
  public:
    explicit SimulatedController(bool answers) : answers_(answers) {}

    bool Connected() const override { return open_; }
    void Write(std::string_view bytes) override;
    std::string Read(int count) override;

    void SetOpen(bool open) { open_ = open; }
    // The answer to the last poll, handed over once; empty when there is none.
    std::string TakeAnswer();
    // Puts a received chunk where the next Read finds it.
    void Receive(std::string_view chunk) { received_.assign(chunk); }

  private:
    bool answers_;
    bool open_ = false;
    std::string answer_;
    std::string received_;
};

}  // namespace tarkelo::dryrun
