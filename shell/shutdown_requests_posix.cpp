#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>

#include "shell/shutdown_requests.h"

namespace tarkelo {

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

// A signal handler may do almost nothing; it writes one byte that the event loop then reads.
int wakeUp[2] = {-1, -1};

void OnSignal(int number) {
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t ignored = ::write(wakeUp[0], &byte, 1);
    // The next one of these ends the program: a close that hangs must not outlive the request.
    ::signal(number, SIG_DFL);
}

}  // namespace

ShutdownRequests::ShutdownRequests(std::function<void()> onRequest, QObject* parent)
    : QObject(parent), onRequest_(std::move(onRequest)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeUp) != 0)
        return;
    notifier_ = new QSocketNotifier(wakeUp[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(wakeUp[1], bytes, sizeof bytes) > 0) {
        }
        if (onRequest_)
            onRequest_();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals) ::sigaction(number, &action, nullptr);
}

ShutdownRequests::~ShutdownRequests() {
    for (const int number : kSignals) ::signal(number, SIG_DFL);
    delete notifier_;
    for (int& fd : wakeUp) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

}  // namespace tarkelo
