#include "port/com_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QScopedValueRollback>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include "port/device_holders.h"
#include "port/port_failure.h"
#include "port/serial_lock.h"

namespace tarkelo {

namespace {

// "WriteFile function failed: /dev/ttyUSB0: Input/output error (errno 5)".
std::string FailureMessage(std::string_view text, const std::string& device, int osError) {
    std::string message(text);
    message += ": ";
    if (!device.empty())
        message += device + ": ";
    return message + SystemErrorText(osError);
}

// The error number for a failure that the serial library reports by its own code only.
int ErrorNumberFor(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return ENOENT;
        case QSerialPort::PermissionError:
            return EACCES;
        case QSerialPort::OpenError:
            return EBUSY;
        case QSerialPort::UnsupportedOperationError:
            return ENOTTY;
        case QSerialPort::NotOpenError:
            return EBADF;
        case QSerialPort::TimeoutError:
            return ETIMEDOUT;
        default:
            return EIO;
    }
}

// errno as the library left it when it is set, the library's own code otherwise.
int LastErrorNumber(int savedErrno, QSerialPort::SerialPortError error) {
    return savedErrno != 0 ? savedErrno : ErrorNumberFor(error);
}

constexpr qint64 kReadBufferBytes = 1 << 20;

constexpr int kWriteTimeoutConstantMs = 1000;
constexpr int kWriteTimeoutPerByteMs = 100;

int WriteTimeoutMs(std::size_t byteCount) {
    const std::uint64_t total =
        kWriteTimeoutConstantMs + std::uint64_t{kWriteTimeoutPerByteMs} * std::uint64_t{byteCount};
    return static_cast<int>(std::min<std::uint64_t>(total, std::numeric_limits<int>::max()));
}

}  // namespace

bool IsComPortMessage(std::string_view message) {
    for (const std::string_view text :
         {kOpenFailedText, kLineSettingsFailedText, kTimeoutsFailedText, kWriteFailedText,
          kReadFailedText, kModemLineFailedText, kPurgeFailedText}) {
        if (message.starts_with(text) && message.substr(text.size()).starts_with(": "))
            return true;
    }
    return false;
}

EComPort::EComPort(std::string_view text, std::string device, int osError, long holderPid)
    : Error(FailureMessage(text, device, osError)),
      device_(std::move(device)),
      osError_(osError),
      holderPid_(holderPid) {}

EPortRefused::EPortRefused(std::string reason, std::string device, int osError)
    : EComPort(kOpenFailedText, std::move(device), osError), reason_(std::move(reason)) {}

TComPort::TComPort(QObject* owner) : QObject(owner) {
    // Everything that arrives is kept until it is read; the reply parser bounds what it holds.
    // Bounded, so that bytes nobody reads (receive events ended by a failed read) cannot grow
    // without limit; the fastest line (256000 baud) fills it in 41 s, a receive event empties it.
    serial_.setReadBufferSize(kReadBufferBytes);
    connect(&serial_, &QSerialPort::readyRead, this, &TComPort::OnReadyRead);
    connect(&serial_, &QSerialPort::errorOccurred, this, &TComPort::OnSerialError);
}

TComPort::~TComPort() {
    if (connected_) {
        CloseNow(/*deviceGone=*/false, /*raiseEvent=*/false);
    }
}

void TComPort::SetPort(std::string name) {
    if (!connected_) {
        port_ = std::move(name);
        return;
    }
    Close();
    port_ = std::move(name);
    Open();
}

void TComPort::SetBaudRate(BaudRate rate) {
    baudRate_ = rate;
    if (connected_ && !serial_.setBaudRate(BaudRateBitsPerSecond(rate))) {
        const int savedErrno = errno;
        throw EComPort(kLineSettingsFailedText, DevicePath(),
                       LastErrorNumber(savedErrno, serial_.error()));
    }
}

void TComPort::Open() {
    if (connected_) {
        return;
    }
    OpenDevice(DevicePathForPortName(port_));
    connected_ = true;
    ++generation_;
    try {
        ApplyLineSettings();
        ApplyTimeouts();
    } catch (...) {
        ReleaseDevice();
        connected_ = false;
        throw;
    }
    RequestLowLatency();
    watching_ = true;
    fatalClosePosted_ = false;
    if (OnAfterOpen) {
        OnAfterOpen(*this);
    }
}

void TComPort::OpenDevice(const std::string& path) {
    if (path.empty()) {
        throw EComPort(kOpenFailedText, path, ENOENT);
    }
    // The real device behind any link, so that every name of one device shares one lock.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        const int savedErrno = errno;
        throw EComPort(kOpenFailedText, path, savedErrno);
    }
    struct stat info {};
    if (::stat(resolved, &info) != 0) {
        const int savedErrno = errno;
        throw EComPort(kOpenFailedText, path, savedErrno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw EComPort(kOpenFailedText, path, EISDIR);
    }
    if (!S_ISCHR(info.st_mode)) {
        throw EComPort(kOpenFailedText, path, ENOTTY);
    }
    if (CheckDevice) {
        CheckDevice(path, resolved, info);
    }
    serial_.setPortName(QString::fromLocal8Bit(resolved));
    serial_.clearError();
    errno = 0;
    if (!serial_.open(QIODevice::ReadWrite)) {
        const int savedErrno = errno;
        const QSerialPort::SerialPortError error = serial_.error();
        int code = LastErrorNumber(savedErrno, error);
        // The library refuses a device that another program holds with a permission error of its
        // own, leaving errno at whatever its lock file left there: a permission error too when the
        // lock file is another user's. Only a device this user may not open lacks the permission.
        if (error == QSerialPort::PermissionError &&
            ((savedErrno != EACCES && savedErrno != EPERM) ||
             ::faccessat(AT_FDCWD, resolved, R_OK | W_OK, AT_EACCESS) == 0)) {
            code = EBUSY;
        }
        // A lock file whose process is gone, or is no program on this port, would keep the port
        // closed for good, and the library cannot remove one that belongs to another user.
        if (code == EBUSY) {
            std::string lock = ForeignLockReport(resolved, info.st_rdev);
            if (!lock.empty()) {
                throw EPortRefused(std::move(lock), path, code);
            }
        }
        throw EComPort(kOpenFailedText, path, code,
                       code == EBUSY ? BusyDeviceHolder(resolved, info) : 0);
    }
    // The device checked is the one opened: nothing took the name in between.
    struct stat opened {};
    if (::fstat(static_cast<int>(serial_.handle()), &opened) != 0 ||
        opened.st_rdev != info.st_rdev || opened.st_ino != info.st_ino ||
        opened.st_ctim.tv_sec != info.st_ctim.tv_sec ||
        opened.st_ctim.tv_nsec != info.st_ctim.tv_nsec) {
        serial_.close();
        throw EComPort(kOpenFailedText, path, ENOENT);
    }
    // The terminal's own exclusive mode does not stop a privileged program; an advisory lock on
    // the device does, for every opener that asks for one.
    if (::flock(static_cast<int>(serial_.handle()), LOCK_EX | LOCK_NB) != 0) {
        const int savedErrno = errno;
        serial_.close();
        const int code = savedErrno == EWOULDBLOCK ? EBUSY : savedErrno;
        throw EComPort(kOpenFailedText, path, code,
                       code == EBUSY ? BusyDeviceHolder(resolved, info) : 0);
    }
}

void TComPort::ApplyLineSettings() {
    errno = 0;
    const bool applied = serial_.setBaudRate(BaudRateBitsPerSecond(baudRate_)) &&
                         serial_.setDataBits(QSerialPort::Data8) &&
                         serial_.setParity(QSerialPort::NoParity) &&
                         serial_.setStopBits(QSerialPort::OneStop) &&
                         serial_.setFlowControl(QSerialPort::NoFlowControl);
    if (!applied) {
        const int savedErrno = errno;
        throw EComPort(kLineSettingsFailedText, DevicePath(),
                       LastErrorNumber(savedErrno, serial_.error()));
    }
    // The driver drives neither modem line by itself: both are low once the line is set up, and
    // the after-open handler sets them as it needs. A device without modem lines has nothing to
    // lower.
    serial_.setDataTerminalReady(false);
    serial_.setRequestToSend(false);
    serial_.clearError();
}

void TComPort::ApplyTimeouts() {
    // A read returns at once with what has arrived and never waits for more.
    const int fd = static_cast<int>(serial_.handle());
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        const int savedErrno = errno;
        throw EComPort(kTimeoutsFailedText, DevicePath(), savedErrno);
    }
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        const int savedErrno = errno;
        throw EComPort(kTimeoutsFailedText, DevicePath(), savedErrno);
    }
}

void TComPort::RequestLowLatency() {
    // USB serial adapters hold received bytes for up to 16 ms unless asked not to. Devices that do
    // not know the request (pseudo-terminals, some drivers) simply keep their timing.
    const int fd = static_cast<int>(serial_.handle());
    serial_struct info{};
    if (::ioctl(fd, TIOCGSERIAL, &info) == 0 && (info.flags & ASYNC_LOW_LATENCY) == 0) {
        info.flags |= ASYNC_LOW_LATENCY;
        (void)::ioctl(fd, TIOCSSERIAL, &info);
    }
}

void TComPort::ReleaseDevice() {
    // What the library reports while it lets go of the device is no news.
    const bool wasClosing = closing_;
    closing_ = true;
    watching_ = false;
    if (serial_.isOpen()) {
        serial_.close();
    }
    serial_.clearError();
    closing_ = wasClosing;
}

void TComPort::Close() {
    if (!connected_ || closing_) {
        return;
    }
    CloseNow(DeviceGone(), /*raiseEvent=*/true);
}

void TComPort::CloseNow(bool deviceGone, bool raiseEvent) {
    closing_ = true;
    int purgeError = 0;
    if (!deviceGone) {
        // Bytes that have reached the driver by now belong to a receive event that is already
        // waiting; it is handled here, while the port still counts as open.
        serial_.waitForReadyRead(0);
    }
    if (watching_ && raiseEvent && serial_.bytesAvailable() > 0 && OnRxChar) {
        try {
            OnRxChar(*this, static_cast<int>(std::min<qint64>(serial_.bytesAvailable(),
                                                              std::numeric_limits<int>::max())));
        } catch (...) {
            // A failure while a receive event is handled is not reported; the closing goes on.
        }
    }
    watching_ = false;
    errno = 0;
    if (!serial_.clear(QSerialPort::AllDirections) && !deviceGone && !DeviceGone()) {
        purgeError = LastErrorNumber(errno, serial_.error());
    }
    ReleaseDevice();
    connected_ = false;
    closing_ = false;
    closedWithDeviceGone_ = deviceGone;
    ++generation_;
    if (raiseEvent && OnAfterClose) {
        OnAfterClose(*this);
    }
    // The port is closed all the same; the caller learns that the queues could not be emptied.
    if (purgeError != 0) {
        throw EComPort(kPurgeFailedText, DevicePath(), purgeError);
    }
}

void TComPort::Write(std::string_view bytes) {
    if (!connected_) {
        throw EComPort(kWriteFailedText, DevicePath(), EBADF);
    }
    if (bytes.empty()) {
        return;
    }
    const QScopedValueRollback<bool> writing(writing_, true);
    // Clearing announces the cleared error to every listener; at the 10 ms tick that is done
    // only when there is one.
    if (serial_.error() != QSerialPort::NoError)
        serial_.clearError();
    errno = 0;
    const qint64 handedOver = serial_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (handedOver != static_cast<qint64>(bytes.size())) {
        const int savedErrno = errno;
        serial_.clear(QSerialPort::Output);
        throw EComPort(kWriteFailedText, DevicePath(),
                       LastErrorNumber(savedErrno, serial_.error()));
    }
    // The wait polls the device itself and never runs the event loop, so no receive event can come
    // in; bytes that arrive meanwhile are announced once the write has returned. The library
    // returns from a wait after each piece it writes, hence the loop.
    // Nearly always the device takes the few bytes at once: one write, no wait.
    serial_.flush();
    const QDeadlineTimer deadline(WriteTimeoutMs(bytes.size()));
    bool written = true;
    while (serial_.bytesToWrite() > 0) {
        if (deadline.hasExpired() ||
            !serial_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            written = serial_.bytesToWrite() == 0;
            break;
        }
    }
    if (written) {
        return;
    }
    const int savedErrno = errno;
    const QSerialPort::SerialPortError error =
        deadline.hasExpired() ? QSerialPort::TimeoutError : serial_.error();
    // Whatever the time-out left unwritten is dropped, as the driver would drop it.
    serial_.clear(QSerialPort::Output);
    if (error == QSerialPort::TimeoutError || error == QSerialPort::NoError) {
        return;
    }
    // A device that went away fails the write with an I/O error, whatever the library's last
    // call left in errno.
    throw EComPort(kWriteFailedText, DevicePath(),
                   DeviceGone() ? EIO : LastErrorNumber(savedErrno, error));
}

std::string TComPort::Read(int count) {
    if (!connected_) {
        throw EComPort(kReadFailedText, DevicePath(), EBADF);
    }
    if (count <= 0) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(count), '\0');
    const qint64 got = serial_.read(bytes.data(), count);
    if (got < 0) {
        throw EComPort(kReadFailedText, DevicePath(), ErrorNumberFor(serial_.error()));
    }
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

void TComPort::SetDTR(bool on) {
    SetModemLine(&QSerialPort::setDataTerminalReady, on);
}

void TComPort::SetRTS(bool on) {
    SetModemLine(&QSerialPort::setRequestToSend, on);
}

void TComPort::SetModemLine(bool (QSerialPort::*set)(bool), bool on) {
    errno = 0;
    if (!connected_ || !(serial_.*set)(on)) {
        const int savedErrno = connected_ ? errno : EBADF;
        serial_.clearError();
        throw EComPort(kModemLineFailedText, DevicePath(),
                       LastErrorNumber(savedErrno, QSerialPort::UnsupportedOperationError));
    }
}

// The library announces new bytes from its own read, which also happens inside a write's wait.
// Announced by the event loop, the receive event runs at once; announced inside a write or inside
// another receive event, it is handed to the event loop and runs after them. So a reply that
// waits when the tick lets events run takes effect in that tick, and handing it over no longer
// wakes the event loop once more per reply.
void TComPort::OnReadyRead() {
    if (!watching_ || deliveryPosted_ || closing_) {
        return;
    }
    if (!writing_ && !delivering_) {
        DeliverRxChar();
        return;
    }
    deliveryPosted_ = true;
    const unsigned long generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            deliveryPosted_ = false;
            if (generation == generation_) {
                DeliverRxChar();
            }
        },
        Qt::QueuedConnection);
}

void TComPort::DeliverRxChar() {
    if (!connected_ || !watching_ || closing_) {
        return;
    }
    const qint64 waiting = serial_.bytesAvailable();
    if (waiting <= 0) {
        return;
    }
    if (!OnRxChar) {
        // Nobody listens: the bytes would only pile up.
        serial_.skip(waiting);
        return;
    }
    const QScopedValueRollback<bool> delivering(delivering_, true);
    try {
        OnRxChar(*this,
                 static_cast<int>(std::min<qint64>(waiting, std::numeric_limits<int>::max())));
    } catch (...) {
        // A failure while a receive event is handled is not shown; it ends the receive events
        // until the port is opened again.
        watching_ = false;
    }
}

std::string TComPort::DevicePath() const {
    return DevicePathForPortName(port_);
}

bool TComPort::DeviceGone() const {
    if (!serial_.isOpen()) {
        return false;
    }
    pollfd watched{static_cast<int>(serial_.handle()), POLLIN, 0};
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// A device that went away (an adapter pulled out, the other side of a pseudo-terminal closed)
// would leave the port counting as open with a dead line, so the port is closed: the lamp turns
// red and the reconnect timer opens it again once the device is back. The closing is handed to
// the event loop, since the library is still inside its own call here.
void TComPort::OnSerialError(QSerialPort::SerialPortError error) {
    if (!connected_ || closing_ || fatalClosePosted_) {
        return;
    }
    switch (error) {
        case QSerialPort::ResourceError:
        case QSerialPort::DeviceNotFoundError:
            break;
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
        case QSerialPort::UnknownError:
            if (!DeviceGone()) {
                return;
            }
            break;
        default:
            return;
    }
    fatalClosePosted_ = true;
    const unsigned long generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            fatalClosePosted_ = false;
            if (generation != generation_ || !connected_ || closing_) {
                return;
            }
            try {
                CloseNow(/*deviceGone=*/true, /*raiseEvent=*/true);
            } catch (...) {
                // Nobody to report to here; the port is closed and the lamp shows it.
            }
        },
        Qt::QueuedConnection);
}

}  // namespace tarkelo
