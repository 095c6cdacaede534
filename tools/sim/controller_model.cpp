/*
 * Plays the controller's side of the protocol. Hear gathers bytes until a "*" closes a frame; a
 * poll gets a reply from ReplyToPoll, and any other frame counts as a command, whose one effect is
 * to load the busy counters that later polls run down. The open frame, the counters and the flood
 * flag live on between calls, so a frame may arrive split over several reads.
 */
#include "tools/sim/controller_model.h"

namespace tarkelo::sim {

namespace {

// Longer frames are kept only up to here; what they are is decided by their start.
constexpr std::size_t kFrameCap = 4096;

// "M1?" to "M3?": the motor number, else 0.
int PolledMotor(std::string_view frame) {
    if (frame.size() == 3 && frame[0] == 'M' && frame[1] >= '1' && frame[1] <= '3' &&
        frame[2] == '?') {
        return frame[1] - '0';
    }
    return 0;
}

}  // namespace

ControllerModel::ControllerModel(const SimOptions& options)
    : options_(options), random_(options.Seed) {}

std::vector<std::string> ControllerModel::Hear(std::string_view bytes) {
    std::vector<std::string> replies;
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            continue;
        }
        if (c != '*') {
            // Bytes past the cap are dropped while the frame stays open. A poll is exactly three
            // characters, so a cut frame cannot pass for one.
            if (frame_.size() < kFrameCap) {
                frame_.push_back(c);
            }
            continue;
        }
        const int motor = PolledMotor(frame_);
        frame_.clear();
        if (motor == 0) {
            TakeCommand();
            continue;
        }
        // Built even when silent, so the busy counters, the flood flag and the random sequence
        // move on just as they would with replies sent.
        std::string reply = ReplyToPoll(motor);
        if (!options_.Silent) {
            replies.push_back(std::move(reply));
        }
    }
    return replies;
}

void ControllerModel::TakeCommand() {
    for (int motor = 1; motor <= 3; ++motor) {
        // BusyMotor 0 loads all three motors. With BusyPolls 2, a motor not set to ERROR answers
        // BUSY twice and then OK; another command sets the count back to 2 and does not add to it.
        if (options_.BusyMotor == 0 || options_.BusyMotor == motor) {
            busyLeft_[static_cast<std::size_t>(motor)] = options_.BusyPolls;
        }
    }
}

std::string ControllerModel::ReplyToPoll(int motor) {
    std::string word = "OK";
    int& busy = busyLeft_[static_cast<std::size_t>(motor)];
    if (options_.ErrorMotors[static_cast<std::size_t>(motor)]) {
        word = "ERROR";
    } else if (busy > 0) {
        --busy;
        word = "BUSY";
    }
    std::string reply;
    if (options_.FloodBytes > 0 && !floodSent_) {
        floodSent_ = true;
        reply += Garbage(options_.FloodBytes);
    }
    if (options_.NoiseBytes > 0) {
        reply += Garbage(options_.NoiseBytes);
    }
    reply += 'M';
    reply += std::to_string(motor);
    reply += '=';
    reply += word;
    reply += "*\r\n";
    return reply;
}

std::string ControllerModel::Garbage(std::int64_t count) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(count) + 1);
    // Every run of two bytes or more carries a NUL and a byte above 127.
    if (count >= 2) {
        bytes.push_back('\0');
        bytes.push_back('\xff');
    }
    std::uniform_int_distribution<int> byte(0, 255);
    while (static_cast<std::int64_t>(bytes.size()) < count) {
        const char c = static_cast<char>(byte(random_));
        // A "*" would end the garbage early and an "M" could look like the start of a reply. Such
        // bytes are drawn again, and since the loop goes by size, the run still reaches `count`
        // before its closing "*".
        if (c != '*' && c != 'M') {
            bytes.push_back(c);
        }
    }
    bytes.push_back('*');
    return bytes;
}

}  // namespace tarkelo::sim
