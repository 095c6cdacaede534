#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace tarkelo {

// Which state message goes to the broker when: at most one per `minimumGapMs`, only a change, and
// the latest always (late rather than never). A message offered while one waits replaces it; the
// one waiting when the gap has passed goes out. Time in milliseconds from any fixed origin.
class PublishPacer {
  public:
    explicit PublishPacer(std::int64_t minimumGapMs) : gapMs_(minimumGapMs) {}

    void Offer(std::string message);
    // The message to send at `nowMs`, if one is due; it counts as sent.
    std::optional<std::string> Take(std::int64_t nowMs);
    // When the waiting message is due, or nothing when none waits.
    std::optional<std::int64_t> DueAt() const;
    // The broker lost what was sent (a new connection): the last message sent waits again, unless
    // a newer one already does.
    void SendAgain();

  private:
    std::int64_t gapMs_;
    std::optional<std::string> waiting_;
    std::string sent_;
    std::optional<std::int64_t> sentAtMs_;
};

// Four state messages a second at most: the status line's own pace, so a dashboard sees every
// state the window shows, and a run's steady changes (its run time, each line) cost a broker with
// a hundred machines no more than 400 small messages a second.
inline constexpr std::int64_t kStatusGapMs = 250;

// The wait before each new try to reach the broker: doubling from kFirstMs up to kLongestMs, and
// from kFirstMs again after a connection was made. A broker back after a restart is found within
// seconds; one that stays away costs a try every half minute.
class ReconnectBackoff {
  public:
    static constexpr std::int64_t kFirstMs = 500;
    static constexpr std::int64_t kLongestMs = 30000;
    std::int64_t Next() {
        const std::int64_t wait = nextMs_;
        nextMs_ = std::min(nextMs_ * 2, kLongestMs);
        return wait;
    }
    void Reset() { nextMs_ = kFirstMs; }

  private:
    std::int64_t nextMs_ = kFirstMs;
};

}  // namespace tarkelo
