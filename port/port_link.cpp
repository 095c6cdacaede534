#include "port/port_link.h"

#include <cerrno>
#include <utility>

#include "port/port_choices.h"

namespace tarkelo {

PortLink::PortLink(TComPort& port, LinkControls& controls, PortSettingsStore settings)
    : port_(port), controls_(controls), settings_(std::move(settings)) {}

void PortLink::SetUpPort() {
    port_.ApplySettings(settings_.load());
    port_.OnAfterOpen = [this](TComPort&) { ComPortAfterOpen(); };
    port_.OnAfterClose = [this](TComPort&) { ComPortAfterClose(); };
    port_.OnRxChar = [this](TComPort&, int count) {
        if (OnRxChar) {
            OnRxChar(count);
        }
    };
}

void PortLink::ShowPortNumber() {
    const std::string name = port_.Port();
    // The first three characters are dropped whatever they are.
    controls_.SetEdit1Text(
        name.size() > kPortNamePrefix.size() ? name.substr(kPortNamePrefix.size()) : std::string());
    controls_.SetButton1Visible(false);
}

void PortLink::PortNameEdited() {
    controls_.SetButton1Visible(true);
}

void PortLink::ApplyPortName() {
    port_.Close();
    port_.SetPort(std::string(kPortNamePrefix) + controls_.Edit1Text());
    try {
        port_.Open();
    } catch (const EComPort& failure) {
        // A user outside the device's group is told which group it is and how to join it.
        controls_.ShowOpenFailedBox(failure.OsError() == EACCES
                                        ? PermissionHint(DevicePathForPortName(port_.Port()))
                                        : std::string());
    } catch (const Error&) {
        controls_.ShowOpenFailedBox({});
    }
    settings_.save(port_.Settings());
    controls_.SetButton1Visible(false);
}

void PortLink::Reconnect() {
    if (port_.Connected()) {
        return;
    }
    try {
        port_.Open();
    } catch (const Error&) {
        // The next attempt follows in a second; nothing is shown.
    }
}

void SetModemLinesAfterOpening(TComPort& port) {
    // Pseudo-terminals and some adapters have no modem lines. Their refusal must not fail the
    // opening or keep the lamp red: the line works without them.
    try {
        port.SetDTR(true);
    } catch (const EComPort&) {
    }
    try {
        port.SetRTS(false);
    } catch (const EComPort&) {
    }
}

void PortLink::ComPortAfterOpen() {
    SetModemLinesAfterOpening(port_);
    controls_.SetLamp(LampColor::Lime);
    if (OnOpened)
        OnOpened();
}

void PortLink::ComPortAfterClose() {
    controls_.SetLamp(LampColor::Red);
    if (OnClosed)
        OnClosed(port_.ClosedWithDeviceGone());
}

void PortLink::ClosePort() {
    port_.Close();
}

}  // namespace tarkelo
