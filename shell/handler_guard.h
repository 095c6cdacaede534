#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class QWidget;

namespace tarkelo {

// Keeps every error a handler raises out of Qt's event loop: the handler's steps are abandoned at
// the failing one and its message is shown in the error box, or on standard error once nobody can
// answer a box. It also knows when the tick is running, so that nothing modal opens inside it.
class HandlerGuard {
  public:
    explicit HandlerGuard(QWidget& owner) : owner_(owner) {}

    // Runs a handler's steps; an error abandons them at the failing step and comes back as its
    // message.
    template <class Steps>
    static std::optional<std::string> Attempt(Steps&& steps) {
        try {
            steps();
            return std::nullopt;
        } catch (const std::exception& error) {
            return std::string(error.what());
        } catch (...) {
            return std::string("Unknown error");
        }
    }
    // Shows the error box for a failed handler.
    void Report(const std::optional<std::string>& failure);
    template <class Steps>
    void Handle(Steps&& steps) {
        Report(Attempt(std::forward<Steps>(steps)));
    }

    // Runs one tick. A tick that falls due while another one lets waiting events run is merged
    // into it; a failure is shown after the tick has returned.
    void RunTick(const std::function<void()>& tick);
    // True when a tick is running: `handler` then runs from the event loop once it has returned.
    bool DeferPastTheTick(std::function<void()> handler);

    // From now on errors go to standard error: the window closes on a signal or a logout.
    void SetUnattended() { unattended_ = true; }

  private:
    QWidget& owner_;
    bool tickRunning_ = false;
    bool unattended_ = false;
};

}  // namespace tarkelo
