#pragma once

#include <string>
#include <string_view>

namespace tarkelo {

// The three port operations the controller protocol relies on. The serial port provides them;
// so do the in-memory channels of the tests and the dry run's simulated controller.
// The receive event is not part of this interface: whoever owns the channel calls
// ControllerProtocol::BytesArrived with the number of bytes waiting.
class ByteChannel {
  public:
    virtual ~ByteChannel() = default;
    // True exactly from a successful opening to the next closing.
    virtual bool Connected() const = 0;
    // Sends exactly these bytes; returns when they are written. Throws tarkelo::Error (EComPort
    // for the serial port) when the write fails.
    virtual void Write(std::string_view bytes) = 0;
    // Returns at once what has already arrived, at most `count` bytes. Throws on failure.
    virtual std::string Read(int count) = 0;
};

}  // namespace tarkelo
