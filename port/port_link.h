#pragma once

#include <functional>
#include <string>

#include "link/port_settings.h"
#include "port/com_port.h"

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
    // not empty, is a line of its own below that text.
    virtual void ShowOpenFailedBox(const std::string& detail) = 0;
};

// After each opening: DTR raised, RTS lowered, where the device has those lines.
void SetModemLinesAfterOpening(TComPort& port);

// The window's steps around ComPort: set-up, the port number field and "Zmenit", the reconnect
// timer, the modem lines and the lamp after each opening and closing, and the close at the end.
class PortLink {
  public:
    PortLink(TComPort& port, LinkControls& controls, PortSettingsStore settings);

    // FormCreate: name and rate from the settings store, the three events hooked. Does not open.
    void SetUpPort();
    // FormShow: Edit1 shows the port name from its fourth character on; Button1 hidden.
    void ShowPortNumber();
    // The port name was edited: "Zmenit" appears.
    void PortNameEdited();
    // "Zmenit": close, rename to "COM" + Edit1 as typed, open (a failure shows the box), store
    // the port settings whether or not the opening succeeded, hide Button1.
    void ApplyPortName();
    // Every 1000 ms: opens a closed port, silently.
    void Reconnect();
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
    TComPort& port_;
    LinkControls& controls_;
    PortSettingsStore settings_;
};

}  // namespace tarkelo
