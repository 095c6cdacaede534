/*
 * Reads a scenario, one action a line, into a list ordered by tick. LoadScenario fetches the
 * file's bytes, ParseScenario walks the lines, and ParseLine cuts each into tick, verb and
 * arguments and checks them. An error is thrown as std::runtime_error, gaining its line number on
 * the way out, so one bad line rejects the whole scenario before the run begins.
 */
#include "tools/dryrun/scenario.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/dryrun/escapes.h"
#include "tools/dryrun/field_names.h"

namespace tarkelo::dryrun {
namespace {

constexpr const char* kButtons[] = {"Start", "Pauza", "Restart", "STOP", "Dal"};

// Splits off the next word (up to a blank); `rest` keeps what follows the single blank after it.
std::string_view NextWord(std::string_view& rest) {
    // Only one blank is dropped, so further blanks belong to what follows: "5 rx  OK" leaves " OK"
    // as the bytes to receive. Two blanks before a verb therefore give an empty word, which is
    // refused as an unknown action.
    const std::size_t blank = rest.find(' ');
    const std::string_view word = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
    return word;
}

// Accepts the text only if all of it is a number that fits Int, the type of the field being
// filled. Negative numbers pass, so a caller that needs a range tests it itself.
template <typename Int>
bool ParseWhole(std::string_view text, Int& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc{} && ptr == end;
}

ScenarioAction ParseLine(std::string_view line) {
    ScenarioAction action;
    std::string_view rest = line;
    std::string_view tick = NextWord(rest);
    // "12+" means after tick 12 and "12" means inside it. The plus sign has to go before the
    // number is read, as ParseWhole refuses trailing characters.
    if (tick.ends_with('+')) {
        action.afterTick = true;
        tick.remove_suffix(1);
    }
    if (!ParseWhole(tick, action.tick) || action.tick < 1) {
        throw std::runtime_error("bad tick number");
    }
    const std::string_view verb = NextWord(rest);
    auto unescaped = [](std::string_view text) {
        auto bytes = Unescape(text);
        if (!bytes)
            throw std::runtime_error("bad escape in \"" + std::string(text) + "\"");
        return *bytes;
    };
    if (verb == "press") {
        action.kind = ScenarioAction::Kind::Press;
        // The name is the whole rest of the line, so a blank at its end makes the button unknown.
        action.name = std::string(rest);
        if (std::find(std::begin(kButtons), std::end(kButtons), action.name) ==
            std::end(kButtons)) {
            throw std::runtime_error("unknown button \"" + action.name + "\"");
        }
    } else if (verb == "rx") {
        action.kind = ScenarioAction::Kind::Rx;
        action.text = unescaped(rest);
    } else if (verb == "set") {
        action.kind = ScenarioAction::Kind::Set;
        action.name = std::string(NextWord(rest));
        if (!SettableField(action.name)) {
            throw std::runtime_error("unknown field \"" + action.name + "\"");
        }
        // The text may be empty: a line that ends after the field name sets that field to nothing.
        action.text = unescaped(rest);
    } else if (verb == "select") {
        action.kind = ScenarioAction::Kind::Select;
        if (!ParseWhole(rest, action.index))
            throw std::runtime_error("bad line number");
    } else if (verb == "port") {
        action.kind = ScenarioAction::Kind::Port;
        action.name = std::string(rest);
        if (action.name != "open" && action.name != "closed") {
            throw std::runtime_error("port takes open or closed");
        }
    } else if (verb == "interval") {
        action.kind = ScenarioAction::Kind::Interval;
        if (!ParseWhole(rest, action.index) || action.index < 1)
            throw std::runtime_error("interval takes milliseconds");
    } else if (verb == "motor") {
        action.kind = ScenarioAction::Kind::Motor;
        // NextWord runs first and moves rest past the motor number, leaving the answer word for
        // the lines below: "7 motor 2 BUSY" gives index 2 and name "BUSY".
        if (!ParseWhole(NextWord(rest), action.index) || action.index < 1 || action.index > 3)
            throw std::runtime_error("motor takes a motor number 1 to 3");
        action.name = std::string(rest);
        if (action.name != "OK" && action.name != "BUSY" && action.name != "ERROR")
            throw std::runtime_error("motor takes OK, BUSY or ERROR");
    } else if (verb == "fail-write") {
        action.kind = ScenarioAction::Kind::FailWrite;
    } else {
        throw std::runtime_error("unknown action \"" + std::string(verb) + "\"");
    }
    return action;
}

}  // namespace

std::vector<ScenarioAction> ParseScenario(const std::string& content) {
    std::vector<ScenarioAction> actions;
    std::istringstream in(content);
    std::string line;
    // The count also goes up for skipped lines, so the number in a message is the line's place in
    // the file.
    for (int number = 1; std::getline(in, line); ++number) {
        // The file is opened in binary mode, so a line ending of \r\n leaves its \r here; kept, it
        // would turn "press Start" into an unknown button.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        try {
            actions.push_back(ParseLine(line));
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("scenario line " + std::to_string(number) + ": " + e.what());
        }
    }
    // Actions of one tick keep their file order, those inside it before those after it.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const ScenarioAction& a, const ScenarioAction& b) {
                         // False sorts before true, so lines for ticks 5+, 5 and 2 come out as 2,
                         // 5, 5+.
                         return a.tick != b.tick ? a.tick < b.tick : a.afterTick < b.afterTick;
                     });
    return actions;
}

std::vector<ScenarioAction> LoadScenario(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("Cannot open scenario file \"" + path + "\"");
    std::ostringstream content;
    // An empty file puts nothing into the stream, and the result is a scenario without actions,
    // not an error.
    content << file.rdbuf();
    return ParseScenario(content.str());
}

}  // namespace tarkelo::dryrun
