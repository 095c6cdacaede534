#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "link/byte_channel.h"

namespace tarkelo::testing {

// A channel in memory: keeps every write, hands out queued bytes, and fails a write or a read on
// request the way a port does, with tarkelo::Error.
class MemoryChannel final : public ByteChannel {
  public:
    bool Connected() const override { return connected; }

    void Write(std::string_view bytes) override {
        if (fail_next_write) {
            fail_next_write = false;
            throw Error("Write failed");
        }
        if (on_write) {
            on_write(bytes);
        }
        writes.emplace_back(bytes);
    }

    std::string Read(int count) override {
        if (fail_next_read) {
            fail_next_read = false;
            throw Error("Read failed");
        }
        const std::size_t n =
            std::min(incoming.size(), static_cast<std::size_t>(std::max(count, 0)));
        std::string chunk = incoming.substr(0, n);
        incoming.erase(0, n);
        return chunk;
    }

    // Makes bytes arrive; the next reads return them.
    void Arrive(std::string_view bytes) { incoming.append(bytes); }

    bool connected = true;
    bool fail_next_write = false;
    bool fail_next_read = false;
    std::vector<std::string> writes;
    std::string incoming;
    // Runs inside a successful write, before it is recorded: lets a test look at the state then.
    std::function<void(std::string_view)> on_write;
};

}  // namespace tarkelo::testing
