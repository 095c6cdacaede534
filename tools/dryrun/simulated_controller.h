#pragma once

#include <array>
#include <string>
#include <string_view>

#include "link/byte_channel.h"

namespace tarkelo::dryrun {

// A motor controller that answers every status poll "Mn?*" with "Mn=OK*" (or the word the scenario
// set for that motor) one tick later and never answers a command. With answers off it never says
// anything.
class SimulatedController final : public ByteChannel {
  public:
    explicit SimulatedController(bool answers) : answers_(answers) {}

    bool Connected() const override { return open_; }
    void Write(std::string_view bytes) override;
    std::string Read(int count) override;

    void SetOpen(bool open) { open_ = open; }
    // From now on motor `motor` (1 to 3) answers its polls with `word`.
    void SetAnswer(int motor, std::string word) {
        words_[static_cast<std::size_t>(motor - 1)] = std::move(word);
    }
    // The answer to the last poll, handed over once; empty when there is none.
    std::string TakeAnswer();
    // Puts a received chunk where the next Read finds it.
    void Receive(std::string_view chunk) { received_.assign(chunk); }

  private:
    bool answers_;
    std::array<std::string, 3> words_{"OK", "OK", "OK"};
    bool open_ = false;
    std::string answer_;
    std::string received_;
};

}  // namespace tarkelo::dryrun
