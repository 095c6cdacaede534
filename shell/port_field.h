#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/ordered_worker.h"
#include "port/port_choices.h"

class QCompleter;
class QFileSystemWatcher;
class QLineEdit;
class QStandardItemModel;
class QTimer;

namespace tarkelo {

// Helps the operator find the machine's port in the "Port:" field without changing what
// the field is: a text field whose text "Zmenit" stores. It offers the serial ports present as a
// completion list when the operator types or presses Down, each with its description, and its
// tooltip shows the whole stored name and the device that name opens. Away from the keyboard it
// shows the start of a long name, or the name after "/dev/".
//
// The ports are listed off the window's thread (a listing takes 30-40 ms, which at 30 keys a
// second stalled the tick for up to 562 ms when each key listed them): once at the start, when
// the watched folders change (devices come and go under /dev), and when the operator types or
// opens the list, at most once a second; the list shows the last listing meanwhile.
class PortField : public QObject {
  public:
    static constexpr int kListingGapMs = 1000;

    // `present` lists the ports to offer (the program passes PresentPortChoices); it runs on a
    // thread of its own, so it must not touch the window.
    PortField(QLineEdit& edit, std::function<std::vector<PortChoice>()> present,
              QStringList watchedFolders = {QStringLiteral("/dev"),
                                            QStringLiteral("/dev/serial/by-id")});
    // Waits for a listing still under way (it may use what `present` refers to); its result is
    // dropped.
    ~PortField() override = default;

    // The ports offered now, as the completion list holds them.
    QStandardItemModel& Choices() { return *model_; }
    QCompleter& Completer() { return *completer_; }
    // How many listings have been started.
    int Listings() const { return listings_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void RequestListing();
    void StartListing();
    void Listed(const std::optional<std::vector<PortChoice>>& choices);
    void ShowChoices(const std::vector<PortChoice>& choices);
    void WatchFolders();
    void UpdateToolTip();
    void ShowNameStart();

    QLineEdit& edit_;
    std::function<std::vector<PortChoice>()> present_;
    QStringList watchedFolders_;
    QStandardItemModel* model_;
    QCompleter* completer_;
    QFileSystemWatcher* watcher_;
    QTimer* gap_;                  // runs for kListingGapMs after a listing starts
    bool listing_ = false;         // a listing is under way on the worker
    bool again_ = false;           // asked for while a listing ran or during the gap
    bool openWhenListed_ = false;  // Down pressed before anything was listed
    bool editedByKey_ = false;     // the last change of the text was typed
    int listings_ = 0;
    std::vector<PortChoice> shown_;
    // Last, so that it is the first to go: a listing still under way hands its result to this.
    OrderedWorker lister_;
};

// The ports the program offers: by-id links first, then ttyUSB, ttyACM and ttyS.
std::vector<PortChoice> PresentPortChoices();

}  // namespace tarkelo
