/*
 * Plays the controller on one worker thread, whose single loop in Run sleeps until a poll, a due
 * answer or the next flood write, then reads, answers and floods in that order. The owner's thread
 * steers it only through two atomics, the stop flag and the bucket. The round trips and write
 * counters are plain members that the worker changes, so they may be read only once Stop has
 * joined it.
 */
#include "flood_controller.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <random>

namespace tarkelo::bench {

namespace {

using Clock = std::chrono::steady_clock;

// All or nothing as far as a full line goes: it gives up only before the first byte. Once part is
// out it retries until the rest fits, since half a line would run into the next one and spoil both
// frames.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else if (done == 0) {
            return false;  // the line is full; the caller decides whether to try again
        }
    }
    return true;
}

// Random bytes as tarkelo-sim's garbage: never a frame's end "*" nor a reply's "M".
std::string Garbage(std::size_t count, std::mt19937& random) {
    std::string bytes;
    bytes.reserve(count);
    std::uniform_int_distribution<int> byte(0, 255);
    while (bytes.size() < count) {
        const char c = static_cast<char>(byte(random));
        // Rejected bytes are drawn again, so the result still has exactly `count` bytes.
        if (c != '*' && c != 'M')
            bytes.push_back(c);
    }
    return bytes;
}

}  // namespace

FloodController::FloodController(Options options) : options_(options) {}

// Destroying a std::thread that is still joinable terminates the program, so the worker is joined
// first.
FloodController::~FloodController() {
    Stop();
}

void FloodController::Start() {
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

// The joinable check lets this run twice, or without Start.
void FloodController::Stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void FloodController::RecordInto(int bucket) {
    bucket_ = bucket;
}

void FloodController::Run() {
    // The floor keeps a rate of 0 from dividing by zero; 2000 lines a second give 0.5 ms.
    const auto floodPeriod = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / std::max(options_.floodLinesPerSecond, 1e-3)));
    const bool garbage = options_.garbageBytesPerSecond > 0;
    const bool flooding = garbage || options_.floodLinesPerSecond > 0;
    const auto garbagePeriod = std::chrono::milliseconds(1);
    std::mt19937 random(1);
    // One millisecond's worth, at least a byte: 50000 bytes a second make 50. The same chunk is
    // written each time, and the fixed seed repeats it from run to run.
    const std::string garbageChunk = Garbage(
        static_cast<std::size_t>(std::max(1.0, options_.garbageBytesPerSecond / 1000)), random);
    Clock::time_point nextFlood = Clock::now();
    // Plain time points with flags rather than std::optional, which GCC 12 wrongly reports as
    // maybe uninitialised here.
    bool answerPending = false;
    Clock::time_point answerDue{};
    std::string answer;
    bool answeredSet = false;
    Clock::time_point answered{};  // when the last answer went out
    int answeredBucket = -1;
    int floodMotor = 0;
    std::string heard;
    char buffer[4096];

    while (!stop_) {
        // Without a flood the loop still wakes every 5 ms, to notice stop_.
        Clock::time_point wake = flooding ? nextFlood : Clock::now() + std::chrono::milliseconds(5);
        if (answerPending)
            wake = std::min(wake, answerDue);
        // A time already past becomes zero, as ppoll rejects a negative timeout.
        const auto wait = std::max(Clock::duration::zero(), wake - Clock::now());
        const auto waitNs = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        timespec timeout{static_cast<time_t>(waitNs / 1'000'000'000),
                         static_cast<long>(waitNs % 1'000'000'000)};
        pollfd fd{pty_.Master(), POLLIN, 0};
        ppoll(&fd, 1, &timeout, nullptr);

        if (fd.revents & POLLIN) {
            const ssize_t n = read(pty_.Master(), buffer, sizeof buffer);
            const Clock::time_point now = Clock::now();
            if (n > 0)
                heard.append(buffer, static_cast<std::size_t>(n));
            std::size_t end;
            // One read may hold several frames or part of one; an unfinished tail stays in `heard`
            // for the next read.
            while ((end = heard.find('*')) != std::string::npos) {
                const std::string frame = heard.substr(0, end);
                heard.erase(0, end + 1);
                if (frame.size() < 3 || frame[0] != 'M' || frame.back() != '?')
                    continue;  // a command; this controller only answers polls
                // Read once, so that the test and the index agree even if RecordInto runs in
                // between.
                const int bucket = bucket_;
                if (answeredSet && bucket >= 0 && bucket == answeredBucket) {
                    roundTrips_[bucket].push_back(
                        std::chrono::duration<double, std::milli>(now - answered).count());
                }
                // Cleared even when nothing was recorded, so an answer yields at most one round
                // trip.
                answeredSet = false;
                // "M2?" becomes "M2=OK*" CR LF. A poll that comes while an answer is pending
                // replaces it and restarts the delay.
                answer = frame.substr(0, frame.size() - 1) + "=OK*\r\n";
                answerPending = true;
                answerDue = now + options_.answerDelay;
            }
        }

        const Clock::time_point now = Clock::now();
        // If the line is full the answer stays pending and is tried again on the next pass; the
        // clock starts only after the write that succeeds.
        if (answerPending && now >= answerDue && WriteAll(pty_.Master(), answer)) {
            answered = Clock::now();
            answeredSet = true;
            answeredBucket = bucket_;
            answerPending = false;
        }
        if (garbage && now >= nextFlood) {
            const ssize_t n = write(pty_.Master(), garbageChunk.data(), garbageChunk.size());
            if (n > 0)
                garbageWritten_ += static_cast<std::size_t>(n);
            nextFlood += garbagePeriod;
            if (now - nextFlood > std::chrono::milliseconds(100))
                nextFlood = now + garbagePeriod;
        } else if (flooding && now >= nextFlood) {
            floodMotor = floodMotor % 3 + 1;
            // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on "M" + a temporary.
            std::string line = "M";
            line += std::to_string(floodMotor);
            line += "=OK*\r\n";
            if (WriteAll(pty_.Master(), line))
                ++floodWritten_;
            else
                ++floodRefused_;
            // Counted from the schedule, not from `now`, so short delays are made up, one line a
            // pass.
            nextFlood += floodPeriod;
            if (now - nextFlood > std::chrono::milliseconds(100))
                nextFlood = now + floodPeriod;  // fell far behind: no burst to catch up
        }
    }
}

}  // namespace tarkelo::bench
