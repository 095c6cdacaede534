#pragma once

#include <functional>
#include <optional>
#include <string>

#include "link/port_settings.h"
#include "port/com_port.h"
#include "port/device_identity.h"
#include "port/system_console.h"

namespace tarkelo {

// Colour of the link lamp Shape1: red while the port is closed, lime while it is open.
enum class LampColor { Red, Lime };

// The window's controls of the "COM port" group.
class LinkControls {
  public:
    virtual ~LinkControls() = default;
    // Edit1: the part of the port name after "COM". Setting a different text raises the window's
    // Edit1Change.
    virtual std::string Edit1Text() const = 0;
    virtual void SetEdit1Text(std::string text) = 0;
    // Button1, "Zmenit".
    virtual void SetButton1Visible(bool visible) = 0;
    // Shape1's brush.
    virtual void SetLamp(LampColor color) = 0;
    // Modal box "Nelze otevrit COM port.", caption "Error", one OK button, no icon; `detail`, when
    // not empty, follows below that text (the port and the reason, maybe more lines).
    virtual void ShowOpenFailedBox(const std::string& detail) = 0;
};

// After each opening: DTR raised, RTS lowered, where the device has those lines.
void SetModemLinesAfterOpening(TComPort& port);

// The window's steps around ComPort: set-up, the port number field and "Zmenit", the reconnect
// timer, the modem lines and the lamp after each opening and closing, and the close at the end.
//
// Which device may be opened: never one the kernel's console uses; by the reconnect, only the
// device that was open last (see DeviceIdentity), so a run never goes on into whatever has taken
// the name since; by "Zmenit", whatever is there, which becomes the device to come back to.
class PortLink {
  public:
    PortLink(TComPort& port, LinkControls& controls, PortSettingsStore settings,
             std::string consolesFile = kSystemConsolesFile);

    // FormCreate: name and rate from the settings store, the three events hooked. Does not open.
    void SetUpPort();
    // FormShow: Edit1 shows the port name from its fourth character on; Button1 hidden.
    void ShowPortNumber();
    // The port name was edited: "Zmenit" appears.
    void PortNameEdited();
    // "Zmenit": close, rename to "COM" + Edit1 as typed, open (a failure shows the box), store
    // the port settings whether or not the opening succeeded, hide Button1.
    void ApplyPortName();
    // "Zmenit" clicked while the tick runs: the port is closed at once, so the rest of the tick
    // writes nothing to the old device, and stays closed until ApplyPortName follows.
    void BeginPortChange();
    // Every 1000 ms: opens a closed port. Nothing is shown but the notice below.
    void Reconnect();
    // A line for the status bar about why the closed port stays closed ("Zadejte port...",
    // "Na COM... je jine zarizeni...", the console, a foreign lock file, or the port and the
    // reason the last opening failed: "Port /dev/ttyUSB0: zarizeni neexistuje"); "" when there
    // is none.
    const std::string& Notice() const { return notice_; }
    // Whether the device opened last is a pseudo-terminal (a simulator's end): its bytes take no
    // time on a wire, whatever the baud rate says. False before the first opening.
    bool OnPseudoTerminal() const { return lastOpened_ && lastOpened_->pseudoTerminal; }
    void ComPortAfterOpen();
    void ComPortAfterClose();
    // FormClose: the port is closed before anything else.
    void ClosePort();

    // Set by the window: hands the receive event to the controller protocol.
    std::function<void(int count)> OnRxChar;
    // Set by the window: the port was opened; it was closed (`deviceGone`: the device went away).
    std::function<void()> OnOpened;
    std::function<void(bool deviceGone)> OnClosed;

  private:
    // ComPort's CheckDevice: refuses the console and, unless the operator chose, another device.
    void CheckDevice(const std::string& named, const std::string& device, const struct stat& info);

    TComPort& port_;
    LinkControls& controls_;
    PortSettingsStore settings_;
    std::string consolesFile_;
    std::optional<DeviceIdentity> lastOpened_;  // the device the reconnect may open
    DeviceIdentity checked_;                    // the device being opened
    bool operatorsChoice_ = false;              // inside "Zmenit"
    bool changePending_ = false;                // "Zmenit" is waiting for the tick to return
    std::string notice_;
};

}  // namespace tarkelo
