/*
 * Turns the simulator's command line into a SimOptions and holds the help text that describes the
 * same options. ParseOptions goes through the arguments once, left to right: a flag stands alone,
 * any other option takes the argument after it, and numbers pass through ReadNumber with the range
 * allowed for them. The first bad argument ends the parse with an error text and no options.
 * Printing and exiting are left to the caller.
 */
#include "tools/sim/sim_options.h"

#include <charconv>
#include <limits>

namespace tarkelo::sim {

namespace {

// Accepts the text only when all of it is a number within the limits, both included. On failure
// `out` is untouched, so an option keeps its default. from_chars ignores the locale and takes no
// leading blank or plus sign.
template <typename Number>
bool ReadNumber(const std::string& text, Number minimum, Number maximum, Number& out) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // "12x" stops the reading at the x, so `at` differs from `end`; an empty text and a number too
    // big for the type come back as an error.
    if (error != std::errc() || at != end || value < minimum || value > maximum) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

// The defaults named here are the initial values in SimOptions and must change with them. The
// upper limits, such as 3,600,000 ms for --delay, stand only in ParseOptions.
std::string UsageText() {
    return R"(Usage: tarkelo-sim --link PATH [options]

A simulated motor controller on a pseudo-terminal. It makes PATH a link to the terminal's device,
prints PATH on the first line of its output and answers the status polls "M1?*", "M2?*" and
"M3?*" with "Mn=OK*" and CR LF. Any other frame (text up to a "*") is a command. Point the
program at it with the port name "COM" followed by PATH, for example COM/tmp/tarkelo-sim.
The program may close and reopen the port as often as it likes. SIGINT or SIGTERM end the
simulator; on the way out it removes PATH if PATH still leads to its terminal.

Options:
  --link PATH        where to put the link to the pseudo-terminal (required; a link already
                     there is replaced, any other file is left alone and the simulator stops)
  --busy K           after each command a motor answers BUSY to its next K polls (default 0)
  --busy-motor N     only motor N (1..3) is busy after commands (default: all three)
  --error N          motor N (1..3) answers ERROR to every poll; may be given more than once
  --delay MS         answer MS milliseconds after the poll (default 0)
  --silent           never answer
  --forget-exclusive every 50 ms, end the exclusive mode a program set on the terminal; the
                     simulator's own descriptor keeps the terminal from ever being closed, so
                     without this a killed program's exclusive mode would outlive it (a real
                     device's last close ends it) and keep every later opening out, but root's
  --chunks N         send every reply in N pieces (default 1)
  --chunk-gap MS     pause between the pieces of a reply (default 1)
  --noise N          put a garbage frame of N bytes (a NUL, a byte above 127, then random
                     bytes; never "*" or "M"; ended by "*") in front of every reply
  --flood BYTES      once, on the first poll, send BYTES random garbage bytes ended by "*"
                     before the reply (10485760 for 10 MB)
  --seed S           seed of the random bytes (default 1)
  --trace FILE       log what is heard (RX) and sent (TX), one write or read a line, with the
                     time in seconds of the system's monotonic clock
  --help             show this text
)";
}

// A repeated option overwrites its earlier value, except --error, which adds a motor each time.
// --help does not end the parse, so a bad option after it still gives an error.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
    SimOptions options;
    auto fail = [](std::string text) { return ParsedOptions{std::nullopt, std::move(text)}; };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--help" || name == "-h") {
            options.Help = true;
            continue;
        }
        if (name == "--silent") {
            options.Silent = true;
            continue;
        }
        if (name == "--forget-exclusive") {
            options.ForgetExclusive = true;
            continue;
        }
        // From here on a value is needed, whatever the name. As the last argument, "--busy" gives
        // "missing value for --busy" and "foo" gives "unknown argument foo".
        if (i + 1 >= arguments.size()) {
            return fail(name.rfind("--", 0) == 0 ? "missing value for " + name
                                                 : "unknown argument " + name);
        }
        // Steps onto the value, so that the loop's own increment goes on to the next name.
        const std::string& value = arguments[++i];
        constexpr int kMaxInt = std::numeric_limits<int>::max();
        bool ok = true;
        if (name == "--link") {
            ok = !value.empty();
            options.LinkPath = value;
        } else if (name == "--busy") {
            ok = ReadNumber(value, 0, kMaxInt, options.BusyPolls);
        } else if (name == "--busy-motor") {
            ok = ReadNumber(value, 1, 3, options.BusyMotor);
        } else if (name == "--error") {
            // Read into a local first: the number becomes an index only once it is known to be 1
            // to 3, inside the array of four whose slot 0 stays unused.
            int motor = 0;
            ok = ReadNumber(value, 1, 3, motor);
            if (ok) {
                options.ErrorMotors[static_cast<std::size_t>(motor)] = true;
            }
        } else if (name == "--delay") {
            ok = ReadNumber(value, 0, 3'600'000, options.DelayMs);
        } else if (name == "--chunks") {
            ok = ReadNumber(value, 1, 1000, options.Chunks);
        } else if (name == "--chunk-gap") {
            ok = ReadNumber(value, 0, 60'000, options.ChunkGapMs);
        } else if (name == "--noise") {
            ok = ReadNumber(value, 0, 1'000'000, options.NoiseBytes);
        } else if (name == "--flood") {
            // The type is spelled out because the int literal 0 and the 64-bit limit would not
            // deduce to one Number. The limit, 4,294,967,296 bytes, is beyond a 32-bit int.
            ok = ReadNumber<std::int64_t>(value, 0, std::int64_t{1} << 32, options.FloodBytes);
        } else if (name == "--seed") {
            ok = ReadNumber<std::uint32_t>(value, 0, std::numeric_limits<std::uint32_t>::max(),
                                           options.Seed);
        } else if (name == "--trace") {
            ok = !value.empty();
            options.TracePath = value;
        } else {
            return fail("unknown option " + name);
        }
        if (!ok) {
            return fail("bad value for " + name + ": " + value);
        }
    }
    // Checked after the loop because --link may stand anywhere on the line; a request for help
    // needs no link.
    if (!options.Help && options.LinkPath.empty()) {
        return fail("--link PATH is required");
    }
    return ParsedOptions{options, {}};
}

}  // namespace tarkelo::sim
