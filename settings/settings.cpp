/*
 * Moves port settings, window settings and a few hand-set values between memory and an INI file.
 * Each load reads the file afresh; an absent or unreadable one counts as a file without keys, so
 * the defaults apply and no error is raised. Both saves make their changes on one in-memory copy
 * and put it on disk with a single Commit at the end, so lines they do not touch survive. Loads
 * and saves share the key constants, which keeps both sides on the same entries.
 */
#include "settings/settings.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "job/numbers.h"
#include "run/tick_period.h"
#include "settings/profile_file.h"

namespace tarkelo {
namespace {

// Renaming a section or key orphans the values in existing files: the old entry is no longer read,
// and a save adds the new one as a further entry.
constexpr std::string_view kSerial = "Serial";
constexpr std::string_view kProgram = "Program";
constexpr std::string_view kParameters = "Parametry";
constexpr std::string_view kSetup = "Nastaveni";
constexpr std::string_view kStatistics = "Statistika";
constexpr std::string_view kEditor = "Editor";

constexpr std::string_view kComKey = "Com";
constexpr std::string_view kBaudRateKey = "BaudRate";
constexpr std::string_view kJobFileKey = "JmenoProgramu";
constexpr std::string_view kIntervalKey = "Interval";
constexpr std::string_view kPiecesKey = "Kusu";
constexpr std::string_view kCodePageKey = "KodovaStranka";
constexpr std::string_view kNotesKey = "Poznamky";
constexpr std::string_view kScrap = "Zmetky";
constexpr std::string_view kScrapReasonsKey = "Duvody";

// A whole number from 0 up, or 0.
std::int64_t ReadPieces(const std::string& text) {
    // from_chars may stop early, so the end check is what turns "12x" into 0. A number too large
    // for 64 bits sets the error and gives 0 as well.
    std::int64_t pieces = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pieces);
    return error == std::errc() && end == text.data() + text.size() && pieces >= 0 ? pieces : 0;
}

}  // namespace

PortSettings LoadPortSettings(const std::string& path) {
    const ProfileText file = ReadProfileFile(path);
    const PortSettings defaults;
    // The default rate is passed as text too, so a missing key goes through the same conversion as
    // a written one.
    return {file.ReadString(kSerial, kComKey, defaults.name),
            StrToBaudRate(file.ReadString(kSerial, kBaudRateKey, BaudRateToStr(defaults.rate)))};
}

void SavePortSettings(const PortSettings& port, const std::string& path) {
    ProfileFileUpdate update(path);
    update.Text().WriteString(kSerial, kComKey, port.name);
    update.Text().WriteString(kSerial, kBaudRateKey, BaudRateToStr(port.rate));
    update.Commit();
}

PortSettingsStore PortSettingsFile(std::function<std::string()> path) {
    // Both functions hold their own copy of `path` and call it at each use, so the file name is
    // never remembered between calls.
    return {[path] { return LoadPortSettings(path()); },
            [path](const PortSettings& port) { SavePortSettings(port, path()); }};
}

void LoadWindowSettings(WindowSettingsTarget& window, const std::string& path) {
    const ProfileText file = ReadProfileFile(path);
    window.SetJobFileName(file.ReadString(kProgram, kJobFileKey, ""));
    for (const FieldInfo& parameter : kFields) {
        if (parameter.derived)
            continue;
        // With the field's present text as fallback, a missing key leaves the field as it is,
        // while `key=` sets it to empty text.
        const std::string shown = window.FieldText(parameter.field);
        window.SetFieldText(parameter.field,
                            file.ReadString(kParameters, parameter.settingsKey, shown));
    }
    // A missing key reads as empty text, which is no integer and so yields the default. The file
    // holds milliseconds, the window takes a track bar position, hence the conversion.
    const std::int32_t interval =
        ReadInteger(file.ReadString(kSetup, kIntervalKey, ""), tick_period::kDefaultMs);
    window.SetTrackBarPosition(tick_period::Position(interval));
    window.SetPieceCount(ReadPieces(file.ReadString(kStatistics, kPiecesKey, "0")));
}

void SaveWindowSettings(const WindowSettingsTarget& window, const std::string& path) {
    ProfileFileUpdate update(path);
    update.Text().WriteString(kProgram, kJobFileKey, window.JobFileName());
    for (const FieldInfo& parameter : kFields) {
        if (!parameter.derived)
            update.Text().WriteString(kParameters, parameter.settingsKey,
                                      window.FieldText(parameter.field));
    }
    update.Text().WriteString(kSetup, kIntervalKey, std::to_string(window.TickInterval()));
    // Without a counter the key is not written, so a count already in the file stays.
    if (const auto pieces = window.PieceCount())
        update.Text().WriteString(kStatistics, kPiecesKey, std::to_string(*pieces));
    update.Commit();
}

std::optional<int> LoadCodePageNumber(const std::string& path) {
    return ReadInteger(ReadProfileFile(path).ReadString(kEditor, kCodePageKey, ""));
}

bool LoadNotesSkipped(const std::string& path) {
    // A missing or non-integer value gives an empty optional, which does not equal 1.
    return ReadInteger(ReadProfileFile(path).ReadString(kProgram, kNotesKey, "")) == 1;
}

std::vector<std::string> LoadScrapReasons(const std::string& path) {
    const std::string list = ReadProfileFile(path).ReadString(kScrap, kScrapReasonsKey, "");
    std::vector<std::string> reasons;
    // The views below point into `list`, which must outlive them; the reasons kept are copies.
    std::string_view rest = list;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        std::string_view reason = rest.substr(0, end);
        // The limit matters for the last piece: with no ";" left, end + 1 exceeds the size, which
        // remove_prefix does not allow. "delka; ;jiny" splits into "delka", a blank and "jiny",
        // and the blank is dropped below.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        while (!reason.empty() && (reason.front() == ' ' || reason.front() == '\t'))
            reason.remove_prefix(1);
        while (!reason.empty() && (reason.back() == ' ' || reason.back() == '\t'))
            reason.remove_suffix(1);
        if (!reason.empty())
            reasons.emplace_back(reason);
    }
    if (reasons.empty())
        reasons = {"delka", "odizolovani", "poskozena izolace", "jiny"};
    return reasons;
}

}  // namespace tarkelo
