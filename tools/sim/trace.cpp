/*
 * Writes the traffic log, one flushed line for each Log call. Until Open has succeeded Log does
 * nothing, so a run without a trace can call it all the same.
 */
#include "tools/sim/trace.h"

#include <time.h>

namespace tarkelo::sim {

namespace {

// Longer runs (floods) show their start and their length.
constexpr std::size_t kShownBytes = 96;

}  // namespace

Trace::~Trace() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

// An existing file is emptied. False means it could not be opened, and Log then stays silent.
bool Trace::Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

void Trace::Log(std::string_view direction, std::string_view bytes) {
    if (file_ == nullptr) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds become six digits of microseconds: 5 s and 42,000 ns print as 5.000042. The
    // direction is printed by length because a string_view need not end in a NUL.
    std::fprintf(file_, "%lld.%06ld %.*s %s\n", static_cast<long long>(now.tv_sec),
                 now.tv_nsec / 1000, static_cast<int>(direction.size()), direction.data(),
                 Escape(bytes).c_str());
    // Flushed at once: readers follow the file while the simulator runs.
    std::fflush(file_);
}

// Line breaks and quotes are escaped, so an entry stays on one line. 100 bytes show the first 96,
// then "... (100 bytes)".
std::string Trace::Escape(std::string_view bytes) {
    std::string text = "\"";
    const std::string_view shown = bytes.substr(0, kShownBytes);
    for (unsigned char c : shown) {
        switch (c) {
            case '\r':
                text += "\\r";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\\':
                text += "\\\\";
                break;
            case '"':
                text += "\\\"";
                break;
            default:
                if (c < 32 || c > 126) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02x", c);
                    text += hex;
                } else {
                    text += static_cast<char>(c);
                }
        }
    }
    text += "\"";
    if (bytes.size() > shown.size()) {
        text += " ... (" + std::to_string(bytes.size()) + " bytes)";
    }
    return text;
}

}  // namespace tarkelo::sim
