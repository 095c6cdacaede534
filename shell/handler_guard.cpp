#include "shell/handler_guard.h"

#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "shell/error_box.h"

namespace tarkelo {

void HandlerGuard::Report(const std::optional<std::string>& failure) {
    if (failure && unattended_) {
        std::fprintf(stderr, "tarkelo: %s\n", failure->c_str());
        return;
    }
    if (failure && DeferPastTheTick([this, failure] { Report(failure); }))
        return;
    if (failure) {
        ShowErrorBox(&owner_, *failure);
    }
}

void HandlerGuard::RunTick(const std::function<void()>& tick) {
    if (tickRunning_) {
        return;
    }
    tickRunning_ = true;
    const auto failure = Attempt(tick);
    tickRunning_ = false;
    if (failure) {
        // A modal box inside this handler would stop the tick for as long as it is up: Qt does
        // not fire a timer whose handler is still running. The tick returns first; the box opens
        // from the event loop, and the ticks go on under it.
        QTimer::singleShot(0, &owner_, [this, failure] { Report(failure); });
    }
}

bool HandlerGuard::DeferPastTheTick(std::function<void()> handler) {
    // The tick lets waiting events run before it decides, so a click can be handled inside it. A
    // handler that opens a modal dialog or box there would keep the tick from returning while it
    // is up (Qt fires no timer whose handler is still running): it runs after the tick instead.
    if (!tickRunning_)
        return false;
    QTimer::singleShot(0, &owner_, std::move(handler));
    return true;
}

}  // namespace tarkelo
