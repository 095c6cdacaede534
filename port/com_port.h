#pragma once

#include <sys/stat.h>

#include <QObject>
#include <QSerialPort>
#include <functional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "link/byte_channel.h"
#include "link/port_settings.h"
// Which device a port name opens comes with the port: whoever holds one asks it.
#include "port/port_name.h"

namespace tarkelo {

// A failure of the serial port. The message is the failing step's text, the device and the
// system's words for the error number: "WriteFile function failed: /dev/ttyUSB0: Input/output
// error (errno 5)" (no device part when the port names none).
class EComPort : public Error {
  public:
    // `holderPid`: for an opening refused as busy, the process found holding the device (0: none
    // found).
    EComPort(std::string_view text, std::string device, int osError, long holderPid = 0);
    const std::string& Device() const { return device_; }
    int OsError() const { return osError_; }
    long HolderPid() const { return holderPid_; }

  private:
    std::string device_;
    int osError_;
    long holderPid_;
};

// An opening refused for a reason the operator is told in words of its own (the system console,
// another device under the name, a lock file left by another program).
class EPortRefused : public EComPort {
  public:
    EPortRefused(std::string reason, std::string device, int osError);
    const std::string& Reason() const { return reason_; }

  private:
    std::string reason_;
};

// The texts of the failing steps.
inline constexpr std::string_view kOpenFailedText = "Unable to open com port";
inline constexpr std::string_view kLineSettingsFailedText = "SetCommState function failed";
inline constexpr std::string_view kTimeoutsFailedText = "SetCommTimeouts failed";
inline constexpr std::string_view kWriteFailedText = "WriteFile function failed";
inline constexpr std::string_view kReadFailedText = "ReadFile function failed";
inline constexpr std::string_view kModemLineFailedText = "EscapeCommFunction function failed";
inline constexpr std::string_view kPurgeFailedText = "PurgeComm function failed";

// Whether `message` is an EComPort's: one of the texts above followed by ": ".
bool IsComPortMessage(std::string_view message);

// The program's one serial port: 8 data bits, no parity, 1 stop bit, no flow control, NUL bytes
// kept. Everything runs on the thread that owns the object (the UI thread); received bytes are
// announced by OnRxChar from the event loop, never from inside Write.
class TComPort : public QObject, public ByteChannel {
    Q_OBJECT
  public:
    explicit TComPort(QObject* owner = nullptr);
    // Closes the port if it is still open, without raising OnAfterClose: whoever handles that
    // event may already be gone.
    ~TComPort() override;

    std::string Port() const { return port_; }
    // On an open port the port is closed and opened again under the new name.
    void SetPort(std::string name);
    BaudRate GetBaudRate() const { return baudRate_; }
    // On an open port the rate is applied at once.
    void SetBaudRate(BaudRate rate);
    // Name and rate together, as the settings file keeps them.
    PortSettings Settings() const { return {port_, baudRate_}; }
    void ApplySettings(const PortSettings& settings) {
        SetPort(settings.name);
        SetBaudRate(settings.rate);
    }

    bool Connected() const override { return connected_; }
    // The last closing found the device gone (pulled out, a fatal error) rather than closing it.
    bool ClosedWithDeviceGone() const { return closedWithDeviceGone_; }
    // Opens the device exclusively, applies the line settings and raises OnAfterOpen with
    // Connected() already true. Nothing happens on an open port. Throws EComPort; a failed opening
    // leaves the port closed and the device released.
    void Open();
    // Discards what is queued in either direction, hands a receive event that is already waiting
    // to OnRxChar while the port still counts as open, releases the device and raises
    // OnAfterClose. Nothing happens on a closed port.
    void Close();

    // Hands all bytes over at once and waits until they are written or until 1000 ms + 100 ms per
    // byte have passed; a write cut short by that time-out is no failure. No receive event runs
    // while it waits. Throws EComPort "WriteFile function failed".
    void Write(std::string_view bytes) override;
    // Returns at once the bytes that have already arrived, in order, at most `count`.
    std::string Read(int count) override;

    // Raise or lower a modem line. Throws EComPort "EscapeCommFunction function failed" on a
    // closed port or when the device refuses.
    void SetDTR(bool on);
    void SetRTS(bool on);

    // Asked before the device is opened, with the port's name as a path, the real device behind
    // it and that device's stat; it throws EPortRefused to keep the device closed. Nothing is
    // done to a refused device: opening a terminal already sets its line up.
    std::function<void(const std::string& named, const std::string& device,
                       const struct stat& info)>
        CheckDevice;

    std::function<void(TComPort& sender, int count)> OnRxChar;
    std::function<void(TComPort& sender)> OnAfterOpen;
    std::function<void(TComPort& sender)> OnAfterClose;

  private:
    void OpenDevice(const std::string& path);
    // The device the port's name opens, as failures name it.
    std::string DevicePath() const;
    // One modem line set through `set` (the library's setter for DTR or RTS).
    void SetModemLine(bool (QSerialPort::*set)(bool), bool on);
    void ApplyLineSettings();
    void ApplyTimeouts();
    void RequestLowLatency();
    void ReleaseDevice();
    void CloseNow(bool deviceGone, bool raiseEvent);

    void OnReadyRead();
    void DeliverRxChar();
    void OnSerialError(QSerialPort::SerialPortError error);
    bool DeviceGone() const;

    QSerialPort serial_;
    std::string port_ = PortSettings{}.name;
    BaudRate baudRate_ = PortSettings{}.rate;
    bool connected_ = false;
    bool closing_ = false;
    bool closedWithDeviceGone_ = false;
    bool deliveryPosted_ = false;
    bool writing_ = false;     // inside Write, whose wait reads what comes in
    bool delivering_ = false;  // inside a receive event
    bool fatalClosePosted_ = false;
    bool watching_ = false;         // receive events are delivered
    unsigned long generation_ = 0;  // counts openings, so a late queued call finds out it is stale
};

}  // namespace tarkelo
