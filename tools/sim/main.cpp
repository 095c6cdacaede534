// tarkelo-sim: a simulated motor controller on a pseudo-terminal (see --help).

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "port/serial_lock.h"
#include "tools/sim/controller_model.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/trace.h"

namespace {

// How many terminals named by lock files are passed over before one is taken anyway.
constexpr std::size_t kMostTerminalsPassedOver = 64;

// Whether a serial lock file (LCK..pts_N in one of the folders serial programs use) names the
// terminal at `device`.
bool NamedByALockFile(const char* device) {
    const std::string name = tarkelo::SerialLockName(device);
    for (const std::string& folder : tarkelo::SerialLockFolders()) {
        struct stat status {};
        if (::lstat((folder + "/" + name).c_str(), &status) == 0)
            return true;
    }
    return false;
}

void ClosePassedOver(std::vector<std::pair<int, int>>& terminals) {
    for (const auto& [master, slave] : terminals) {
        ::close(master);
        ::close(slave);
    }
    terminals.clear();
}

constexpr long kForgetExclusiveNs = 50'000'000;  // --forget-exclusive: 50 ms

using tarkelo::sim::ControllerModel;
using tarkelo::sim::SimOptions;
using tarkelo::sim::Trace;
using Clock = std::chrono::steady_clock;

// Bytes to write once their time has come.
struct Outgoing {
    Clock::time_point due;
    std::string bytes;
    // How much of `bytes` the terminal has taken, so a partial write resumes where it stopped.
    std::size_t written = 0;
};

class Simulator {
  public:
    explicit Simulator(const SimOptions& options) : options_(options), model_(options) {}

    ~Simulator() {
        // Removed only while it still leads to this simulator's terminal.
        char target[256] = {};
        // readlink adds no terminating NUL; the zeroed buffer and the one byte held back provide
        // it for the comparison.
        if (linked_ && ::readlink(options_.LinkPath.c_str(), target, sizeof target - 1) > 0 &&
            device_ == target) {
            ::unlink(options_.LinkPath.c_str());
        }
        if (master_ >= 0) {
            ::close(master_);
        }
        if (slave_ >= 0) {
            ::close(slave_);
        }
    }

    bool Start() {
        termios raw{};
        ::cfmakeraw(&raw);
        ::cfsetispeed(&raw, B4800);
        ::cfsetospeed(&raw, B4800);
        raw.c_cflag |= CLOCAL | CREAD;
        char name[256] = {};
        // The simulator keeps its own descriptor of the terminal's device open, so the program on
        // the other side can close and reopen the port without hanging the terminal up.
        // A terminal whose number a serial lock file names (left by a killed program, perhaps
        // another user's, which nobody else may remove) would keep the program's port closed for
        // a reason that is not the simulator's: such terminals are passed over, held open
        // meanwhile so the next one has another number.
        std::vector<std::pair<int, int>> passedOver;
        for (;;) {
            if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
                std::fprintf(stderr, "tarkelo-sim: cannot create a pseudo-terminal: %s\n",
                             std::strerror(errno));
                ClosePassedOver(passedOver);
                return false;
            }
            if (passedOver.size() >= kMostTerminalsPassedOver || !NamedByALockFile(name))
                break;
            passedOver.emplace_back(master_, slave_);
        }
        ClosePassedOver(passedOver);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
        // A link left behind by an earlier run is replaced; anything else is not ours to remove.
        struct stat existing {};
        if (::lstat(options_.LinkPath.c_str(), &existing) == 0) {
            if (!S_ISLNK(existing.st_mode)) {
                std::fprintf(stderr, "tarkelo-sim: %s exists and is not a link\n",
                             options_.LinkPath.c_str());
                return false;
            }
            ::unlink(options_.LinkPath.c_str());
        }
        if (::symlink(name, options_.LinkPath.c_str()) != 0) {
            std::fprintf(stderr, "tarkelo-sim: cannot make the link %s: %s\n",
                         options_.LinkPath.c_str(), std::strerror(errno));
            return false;
        }
        linked_ = true;
        device_ = name;
        if (!options_.TracePath.empty() && !trace_.Open(options_.TracePath)) {
            std::fprintf(stderr, "tarkelo-sim: cannot write the trace %s: %s\n",
                         options_.TracePath.c_str(), std::strerror(errno));
            return false;
        }
        std::printf("%s\n", options_.LinkPath.c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "tarkelo-sim: %s -> %s\n", options_.LinkPath.c_str(), name);
        return true;
    }

    // Runs until SIGINT or SIGTERM arrives (they are blocked outside the wait).
    int Run(const sigset_t& waitMask) {
        std::vector<char> buffer(65536);
        for (;;) {
            const Clock::time_point now = Clock::now();
            WriteDue(now);
            pollfd watched{master_, POLLIN, 0};
            // An entry still due after WriteDue usually means that the terminal was full, so the
            // wait also ends when there is room. Asking for POLLOUT at other times would end the
            // wait at once whenever the terminal is writable, and the loop would spin.
            if (!queue_.empty() && queue_.front().due <= Clock::now()) {
                watched.events |= POLLOUT;
            }
            timespec timeout{};
            // Left null, ppoll waits without limit; that is the case when nothing is queued and
            // --forget-exclusive is off.
            timespec* timeoutPointer = nullptr;
            // Exclusive mode is cleared again in every round, and the timeout makes sure that a
            // round comes at least every 50 ms even when nothing is heard.
            if (options_.ForgetExclusive) {
                ::ioctl(slave_, TIOCNXCL);
                timeout.tv_nsec = kForgetExclusiveNs;
                timeoutPointer = &timeout;
            }
            if (!queue_.empty() && !(watched.events & POLLOUT)) {
                const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    queue_.front().due - Clock::now());
                // The head can fall due between the two clock readings, hence the floor of 0. A
                // head due in 1.5 s gives tv_sec 1 and tv_nsec 500000000; with --forget-exclusive
                // the wait is cut to 50 ms.
                long long ns = wait.count() > 0 ? wait.count() : 0;
                if (options_.ForgetExclusive && ns > kForgetExclusiveNs)
                    ns = kForgetExclusiveNs;
                timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
                timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
                timeoutPointer = &timeout;
            }
            // ppoll puts waitMask in place and starts waiting as one step. A stop signal that came
            // while blocked is therefore delivered here and ends the wait; unblocking it
            // separately beforehand would leave a gap in which it could arrive unnoticed.
            const int ready = ::ppoll(&watched, 1, timeoutPointer, &waitMask);
            if (ready < 0) {
                if (errno == EINTR) {
                    if (stopRequested) {
                        return 0;
                    }
                    continue;
                }
                std::fprintf(stderr, "tarkelo-sim: poll failed: %s\n", std::strerror(errno));
                return 1;
            }
            if (watched.revents & POLLIN) {
                const ssize_t got = ::read(master_, buffer.data(), buffer.size());
                if (got > 0) {
                    Hear(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
                }
            }
        }
    }

    // Static because a signal handler has no object to work on, and of this type because the
    // handler writes it while Run reads it.
    static volatile sig_atomic_t stopRequested;

  private:
    void Hear(std::string_view bytes) {
        trace_.Log("RX", bytes);
        // Read once, so all replies to one chunk of input count their delay from the same moment.
        const Clock::time_point heard = Clock::now();
        for (std::string& reply : model_.Hear(bytes)) {
            Schedule(heard + std::chrono::milliseconds(options_.DelayMs), std::move(reply));
        }
    }

    // A reply in `Chunks` pieces, the later ones `ChunkGapMs` apart.
    void Schedule(Clock::time_point due, std::string reply) {
        const std::size_t pieces = static_cast<std::size_t>(options_.Chunks);
        if (pieces <= 1 || reply.size() < 2) {
            queue_.push_back({due, std::move(reply)});
            return;
        }
        // Rounded up, so there are never more than `Chunks` pieces but there may be fewer. The 8
        // bytes of "M1=OK*" with CR LF go out as 3, 3 and 2 for 3 chunks, but as four pieces of 2
        // for 5 chunks.
        const std::size_t size = (reply.size() + pieces - 1) / pieces;
        for (std::size_t at = 0; at < reply.size(); at += size) {
            queue_.push_back({due, reply.substr(at, size)});
            due += std::chrono::milliseconds(options_.ChunkGapMs);
        }
    }

    void WriteDue(Clock::time_point now) {
        // Only the head is examined, so bytes leave in queue order even if a later entry falls due
        // first, as when the chunks of two replies overlap in time.
        while (!queue_.empty() && queue_.front().due <= now) {
            Outgoing& head = queue_.front();
            const ssize_t put = ::write(master_, head.bytes.data() + head.written,
                                        head.bytes.size() - head.written);
            if (put < 0) {
                // The master side is non-blocking, so EAGAIN just means there is no room now. The
                // head stays queued and Run waits for POLLOUT; after other errors the entry is
                // dropped and the next one is tried.
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    std::fprintf(stderr, "tarkelo-sim: write failed: %s\n", std::strerror(errno));
                    queue_.pop_front();
                    continue;
                }
                return;  // the terminal is full; the reader makes room
            }
            // Logs just the part that was accepted, so a reply written in two goes appears as two
            // TX entries.
            trace_.Log(
                "TX",
                std::string_view(head.bytes).substr(head.written, static_cast<std::size_t>(put)));
            head.written += static_cast<std::size_t>(put);
            if (head.written < head.bytes.size()) {
                return;
            }
            queue_.pop_front();
        }
    }

    // A reference, held by model_ as well: the options must outlive the simulator. In main they
    // do, because `parsed` is declared first.
    const SimOptions& options_;
    ControllerModel model_;
    Trace trace_;
    std::deque<Outgoing> queue_;
    int master_ = -1;
    int slave_ = -1;
    bool linked_ = false;
    std::string device_;
};

volatile sig_atomic_t Simulator::stopRequested = 0;

// Does no more than set the flag, since little else is allowed in a signal handler; Run checks it
// when ppoll returns EINTR.
void RequestStop(int) {
    Simulator::stopRequested = 1;
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = tarkelo::sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.Options) {
        std::fprintf(stderr, "tarkelo-sim: %s\n\n%s", parsed.ErrorText.c_str(),
                     tarkelo::sim::UsageText().c_str());
        return 2;
    }
    if (parsed.Options->Help) {
        std::fputs(tarkelo::sim::UsageText().c_str(), stdout);
        return 0;
    }

    // SIGINT and SIGTERM are let in only while the simulator waits, so a stop never interrupts
    // a step halfway.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t waitMask;
    // The previous mask is saved in waitMask and then cleared of both signals, so they get through
    // during the wait even if the parent process started this one with them blocked.
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    struct sigaction stop {};
    stop.sa_handler = RequestStop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    // With the default action, writing to an output pipe whose reader has gone would kill the
    // process before the destructor could remove the link.
    signal(SIGPIPE, SIG_IGN);

    Simulator simulator(*parsed.Options);
    if (!simulator.Start()) {
        return 1;
    }
    // A requested stop returns 0, which SimulatorProcess::Stop expects, and leaving main runs the
    // destructor that removes the link.
    return simulator.Run(waitMask);
}
