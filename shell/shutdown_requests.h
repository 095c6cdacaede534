#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tarkelo {

// Turns SIGTERM (logout, systemctl, kill), SIGHUP and SIGINT (Ctrl-C) into a call from the event
// loop, so that the program closes the way its close button does instead of ending at once with
// nothing saved. A second signal while the first is being handled ends the program the usual way.
class ShutdownRequests : public QObject {
  public:
    explicit ShutdownRequests(std::function<void()> onRequest, QObject* parent = nullptr);
    ~ShutdownRequests() override;

  private:
    std::function<void()> onRequest_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tarkelo
