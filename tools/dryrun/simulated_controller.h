#pragma once

#include <array>
#include <deque>
#include <functional>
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

    // A closed port loses what was still on the line.
    void SetOpen(bool open);
    // From now on motor `motor` (1 to 3) answers its polls with `word`.
    void SetAnswer(int motor, std::string word) {
        words_[static_cast<std::size_t>(motor - 1)] = std::move(word);
    }
    // From now on bytes take their time on a line of `bitsPerSecond` baud, `nowMs` telling the
    // virtual time: a poll reaches the controller once its bytes are through, its answer is
    // readable once the answer's bytes are through too, and the frames written go one after
    // another. A poll that arrives while the controller still sends an answer goes unanswered.
    // Without it an answer is readable at the next tick.
    void SetLine(int bitsPerSecond, std::function<long long()> nowMs);
    // The answer to the last poll, handed over once; empty when there is none. On a timed line:
    // the answers whose bytes are through by now, in order.
    std::string TakeAnswer();
    // Puts a received chunk where the next Read finds it.
    void Receive(std::string_view chunk) { received_.assign(chunk); }

  private:
    bool answers_;
    std::array<std::string, 3> words_{"OK", "OK", "OK"};
    bool open_ = false;
    std::string answer_;
    std::string received_;

    // The timed line (SetLine); off while bitsPerSecond_ is 0. Times in microseconds.
    struct OnTheLine {
        long long readyUs;
        std::string bytes;
    };
    long long BytesUs(std::size_t count) const;
    int bitsPerSecond_ = 0;
    std::function<long long()> nowMs_;
    long long toControllerFreeUs_ = 0;  // when the last byte written is through
    long long fromControllerFreeUs_ = 0;
    std::deque<OnTheLine> onTheLine_;
};

}  // namespace tarkelo::dryrun
