#include "port/port_link.h"

#include <cerrno>
#include <utility>

#include "port/port_choices.h"
#include "port/port_failure.h"

namespace tarkelo {

namespace {

// The operator's texts.
std::string ConsoleText(const std::string& device) {
    return device + " je systemova konzole, port neotevren";
}
std::string OtherDeviceText(const std::string& portName) {
    return "Na " + portName + " je jine zarizeni, port neotevren (prijme ho Zmenit)";
}
constexpr const char* kNoPortText = "Zadejte port a stisknete Zmenit";

bool PermissionRefused(const EComPort& failure) {
    return failure.OsError() == EACCES || failure.OsError() == EPERM;
}

// The status line's short line: the port and the reason, and for a missing permission the group
// that may open it ("Port /dev/ttyUSB0: chybi opravneni (skupina dialout)"), none when no group
// may.
std::string FailureNotice(const EComPort& failure) {
    std::string notice = OpenFailureLine(failure.Device(), failure.OsError(), failure.HolderPid());
    if (PermissionRefused(failure)) {
        if (const std::string group = DeviceGroup(failure.Device()); !group.empty())
            notice += " (skupina " + group + ")";
    }
    return notice;
}

// The lines below "Nelze otevrit COM port.": the port and the reason, and for a missing
// permission the group and the command that adds the operator to it.
std::string FailureDetail(const EComPort& failure) {
    std::string detail = OpenFailureLine(failure.Device(), failure.OsError(), failure.HolderPid());
    if (PermissionRefused(failure)) {
        if (const std::string hint = PermissionHint(failure.Device()); !hint.empty())
            detail += "\n" + hint;
    }
    return detail;
}

}  // namespace

PortLink::PortLink(TComPort& port, LinkControls& controls, PortSettingsStore settings,
                   std::string consolesFile)
    : port_(port),
      controls_(controls),
      settings_(std::move(settings)),
      consolesFile_(std::move(consolesFile)) {}

void PortLink::CheckDevice(const std::string& named, const std::string& device,
                           const struct stat& info) {
    if (IsSystemConsole(info.st_rdev, consolesFile_)) {
        throw EPortRefused(ConsoleText(device), named, EPERM);
    }
    DeviceIdentity found = IdentifyDevice(named, info);
    if (!operatorsChoice_ && lastOpened_ && !SameDevice(*lastOpened_, found)) {
        throw EPortRefused(OtherDeviceText(port_.Port()), named, EPERM);
    }
    checked_ = std::move(found);
}

void PortLink::SetUpPort() {
    port_.ApplySettings(settings_.load());
    port_.CheckDevice = [this](const std::string& named, const std::string& device,
                               const struct stat& info) { CheckDevice(named, device, info); };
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

void PortLink::BeginPortChange() {
    changePending_ = true;
    port_.Close();
}

void PortLink::ApplyPortName() {
    changePending_ = false;
    port_.Close();
    port_.SetPort(std::string(kPortNamePrefix) + controls_.Edit1Text());
    // The operator's choice: whatever is under the name now is the device to come back to, and
    // when nothing is there yet, whatever appears under it first.
    lastOpened_.reset();
    notice_.clear();
    operatorsChoice_ = true;
    try {
        port_.Open();
        operatorsChoice_ = false;
    } catch (const EPortRefused& refusal) {
        operatorsChoice_ = false;
        notice_ = refusal.Reason();
        controls_.ShowOpenFailedBox(refusal.Reason());
    } catch (const EComPort& failure) {
        operatorsChoice_ = false;
        notice_ = FailureNotice(failure);
        controls_.ShowOpenFailedBox(FailureDetail(failure));
    } catch (const Error&) {
        operatorsChoice_ = false;
        controls_.ShowOpenFailedBox({});
    }
    settings_.save(port_.Settings());
    controls_.SetButton1Visible(false);
}

void PortLink::Reconnect() {
    if (port_.Connected() || changePending_) {
        return;
    }
    if (DevicePathForPortName(port_.Port()).empty()) {
        notice_ = kNoPortText;  // a first start without a port setting
        return;
    }
    try {
        port_.Open();
    } catch (const EPortRefused& refusal) {
        notice_ = refusal.Reason();
    } catch (const EComPort& failure) {
        // The next attempt follows in a second; the line says what keeps the port closed.
        notice_ = FailureNotice(failure);
    } catch (const Error&) {
        notice_.clear();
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
    lastOpened_ = checked_;
    notice_.clear();
    SetModemLinesAfterOpening(port_);
    controls_.SetLamp(LampColor::Lime);
    if (OnOpened)
        OnOpened();
}

void PortLink::ComPortAfterClose() {
    if (lastOpened_ && lastOpened_->pseudoTerminal && port_.ClosedWithDeviceGone()) {
        lastOpened_->ended = true;
    }
    controls_.SetLamp(LampColor::Red);
    if (OnClosed)
        OnClosed(port_.ClosedWithDeviceGone());
}

void PortLink::ClosePort() {
    port_.Close();
}

}  // namespace tarkelo
