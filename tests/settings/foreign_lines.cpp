/*
 * Compares a file before and after a write, leaving out the lines the writer owns. FindLostLine()
 * splits both texts into lines with their breaks, drops the owned key lines from each, and walks
 * the two remaining lists in step. The lists hold views into the caller's bytes, so both texts
 * must outlive the comparison.
 */
#include "foreign_lines.h"

#include <cctype>

namespace tarkelo::testing {
namespace {

struct SplitLine {
    std::string_view text;
    std::string_view lineBreak;
};

// CR LF, a lone CR and a lone LF each end a line: "a\r\r\nb" gives "a" with "\r", an empty line
// with "\r\n", and "b" with no break. A break at the very end adds no further empty line.
std::vector<SplitLine> SplitLines(std::string_view bytes) {
    std::vector<SplitLine> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
        std::size_t next = end;
        if (next < bytes.size())
            next += bytes.substr(next, 2) == "\r\n" ? 2 : 1;
        lines.push_back({bytes.substr(pos, end - pos), bytes.substr(end, next - end)});
        pos = next;
    }
    return lines;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // Bytes from 0x80 up must be identical, so the locale behind tolower() has no say in them.
        if (x != y && (x >= 0x80 || y >= 0x80 || std::tolower(x) != std::tolower(y)))
            return false;
    }
    return true;
}

// The section is not looked at: a line with an owned name before its first '=' counts as owned
// wherever it stands.
bool IsOwnedKeyLine(std::string_view text, const std::vector<std::string_view>& keys) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return false;
    std::string_view name = text.substr(0, equals);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    for (std::string_view key : keys) {
        if (SameIgnoringCase(name, key))
            return true;
    }
    return false;
}

std::vector<SplitLine> Foreign(std::string_view bytes, const std::vector<std::string_view>& keys) {
    std::vector<SplitLine> kept;
    for (const SplitLine& line : SplitLines(bytes)) {
        if (!IsOwnedKeyLine(line.text, keys))
            kept.push_back(line);
    }
    return kept;
}

// Only the exact form a write adds is accepted: "[Serial]" with CR LF passes, "[serial]" or a bare
// LF does not.
bool IsAddedSectionLine(const SplitLine& line, const std::vector<std::string_view>& sections) {
    if (line.lineBreak != "\r\n")
        return false;
    for (std::string_view section : sections) {
        if (line.text == "[" + std::string(section) + "]")
            return true;
    }
    return false;
}

std::string Describe(const SplitLine& line) {
    std::string text;
    for (char c : std::string(line.text) + std::string(line.lineBreak)) {
        // Unsigned, because a negative char would give a negative index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            text += c;
        } else {
            static const char kHex[] = "0123456789abcdef";
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
    }
    return '"' + text + '"';
}

}  // namespace

const std::vector<std::string_view> kSettingsSections{"Serial", "Program", "Parametry",
                                                      "Nastaveni"};
const std::vector<std::string_view> kSettingsKeys{
    "Com", "BaudRate", "JmenoProgramu", "Cyklu", "a", "b", "delka", "K1", "e", "f", "Interval"};

std::string FindLostLine(std::string_view before, std::string_view after,
                         const std::vector<std::string_view>& ownedSections,
                         const std::vector<std::string_view>& ownedKeys) {
    const std::vector<SplitLine> old = Foreign(before, ownedKeys);
    const std::vector<SplitLine> now = Foreign(after, ownedKeys);
    std::size_t at = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
        // Only the last line of a file can lack a break. Adding something behind it means ending
        // it first, so "x" may come back as "x\r\n".
        const bool lastWithoutBreak = i + 1 == old.size() && old[i].lineBreak.empty() &&
                                      !before.empty() && before.back() != '\r' &&
                                      before.back() != '\n';
        auto matches = [&](const SplitLine& line) {
            if (line.text != old[i].text)
                return false;
            return line.lineBreak == old[i].lineBreak ||
                   (lastWithoutBreak && line.lineBreak == "\r\n");
        };
        // Added section lines are skipped until the old line turns up; anything else in between is
        // an error. Since `at` never moves back, a line that changed places is reported too.
        while (at < now.size() && !matches(now[at])) {
            if (!IsAddedSectionLine(now[at], ownedSections)) {
                return "unexpected line " + Describe(now[at]) + " where " + Describe(old[i]) +
                       " should stand";
            }
            ++at;
        }
        if (at == now.size())
            return "lost line " + Describe(old[i]);
        ++at;
    }
    // Behind the last old line, only added section lines may follow.
    for (; at < now.size(); ++at) {
        if (!IsAddedSectionLine(now[at], ownedSections)) {
            return "unexpected line " + Describe(now[at]) + " at the end";
        }
    }
    return {};
}

}  // namespace tarkelo::testing
