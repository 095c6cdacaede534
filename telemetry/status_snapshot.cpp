/*
 * Turns the drawn status line back into values, and those into one JSON text. GatherSnapshot takes
 * the first field as the state and passes each later one to ReadField, which tells fields apart by
 * their wording alone. A field it does not know leaves the snapshot's defaults in place, so the
 * texts matched here must stay in step with whatever writes the fields. StatusJson then writes the
 * snapshot out, with null for an absent number or an empty optional text.
 */
#include "telemetry/status_snapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <string_view>

namespace tarkelo {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The whole number at the start of `text`, with what follows it.
template <class Number>
std::optional<Number> LeadingNumber(std::string_view& text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc())
        return std::nullopt;
    // Moves the caller's view past the digits, so that ReadPair finds the "/" next; on failure the
    // view stays where it was.
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

// "i/n" with i a number or "-".
void ReadPair(std::string_view text, auto& first, auto& second) {
    using First = typename std::remove_reference_t<decltype(first)>::value_type;
    using Second = typename std::remove_reference_t<decltype(second)>::value_type;
    // "12/340" gives 12 and 340. In "-/340" the lone "-" is no number, so first stays empty, the
    // dash is skipped and second is still 340. Without a "/" second is left untouched.
    first = LeadingNumber<First>(text);
    if (!first && StartsWith(text, "-"))
        text.remove_prefix(1);
    if (StartsWith(text, "/")) {
        text.remove_prefix(1);
        second = LeadingNumber<Second>(text);
    }
}

// A run time "h:mm:ss" (FormatRunTime) at the start of a field.
bool IsRunTime(std::string_view text) {
    const std::size_t colon = text.find(':');
    // For "0:12:05" the colon is at 1 and the size is 7, the least that passes; hours may have
    // more digits.
    return colon != std::string_view::npos && colon > 0 && text.size() >= colon + 6 &&
           text[colon + 3] == ':' &&
           text.substr(0, colon).find_first_not_of("0123456789") == std::string_view::npos;
}

constexpr std::string_view kEstimate = ", zbyva ~";
constexpr std::string_view kReplyAge = "odpoved pred ";
constexpr std::string_view kLostPrefix = "Prikaz ";
constexpr std::string_view kLostSuffix = " mozna nedosel";

void ReadField(const StatusField& field, StatusSnapshot& snapshot) {
    const std::string_view text = field.text;
    if (StartsWith(text, "Radek ")) {
        ReadPair(text.substr(6), snapshot.line, snapshot.lines);
    } else if (StartsWith(text, "Cyklus ")) {
        ReadPair(text.substr(7), snapshot.pass, snapshot.passes);
    } else if (IsRunTime(text)) {
        const std::size_t estimate = text.find(kEstimate);
        // "0:12:05, zbyva ~0:03:10" splits into "0:12:05" and "0:03:10". Without an estimate the
        // position is npos and substr takes the whole field.
        snapshot.runTime = text.substr(0, estimate);
        if (estimate != std::string_view::npos)
            snapshot.remaining = text.substr(estimate + kEstimate.size());
    } else if (text == "Port zavren") {
        snapshot.portOpen = false;
    } else if (StartsWith(text, kReplyAge) || text == "bez odpovedi") {
        snapshot.portOpen = true;
        snapshot.replyOverdue = field.alarm;
        // "bez odpovedi" has 12 characters and the prefix 13, so without the min substr would
        // throw.
        std::string_view age = text.substr(std::min(text.size(), kReplyAge.size()));
        // Parsing stops at the first character that is no digit, which cuts any fraction off.
        snapshot.replyAgeSeconds = StartsWith(text, kReplyAge)
                                       ? LeadingNumber<std::int64_t>(age).value_or(0)
                                       : std::optional<std::int64_t>{};
    } else if (StartsWith(text, kLostPrefix) && text.ends_with(kLostSuffix)) {
        snapshot.lostCommand =
            text.substr(kLostPrefix.size(), text.size() - kLostPrefix.size() - kLostSuffix.size());
    }
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QJsonValue Optional(const auto& value) {
    // Null keeps "not known" apart from a real 0.
    if (!value)
        return QJsonValue(QJsonValue::Null);
    return QJsonValue(static_cast<qint64>(*value));
}

QJsonValue TextOrNull(const std::string& text) {
    return text.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(Text(text));
}

}  // namespace

StatusSnapshot GatherSnapshot(const std::vector<StatusField>& fields, const MotorStateTable& motors,
                              std::int64_t pieces, const std::string& jobFile) {
    StatusSnapshot snapshot;
    if (!fields.empty())
        snapshot.state = fields.front().text;
    // Starts at 1 because the first field was already taken as the state.
    for (std::size_t i = 1; i < fields.size(); ++i) {
        ReadField(fields[i], snapshot);
        // A red field is listed even when ReadField does not recognise its text.
        if (fields[i].alarm)
            snapshot.alarms.push_back(fields[i].text);
    }
    // MotorStateTable is indexed from 1 here, the snapshot's array from 0.
    for (int motor = 1; motor <= 3; ++motor)
        snapshot.motors[static_cast<std::size_t>(motor - 1)] = motors[motor];
    snapshot.pieces = pieces;
    // With no "/" in the path, npos + 1 wraps to 0 and the whole name is kept.
    snapshot.job = jobFile.substr(jobFile.find_last_of('/') + 1);
    return snapshot;
}

std::string StatusJson(const StatusSnapshot& snapshot, const std::string& machine,
                       const std::string& version) {
    QJsonArray motors;
    for (MotorStatus status : snapshot.motors)
        motors.append(Text(std::string(MotorStatusName(status))));
    QJsonArray alarms;
    for (const std::string& alarm : snapshot.alarms) alarms.append(Text(alarm));
    QJsonObject link{
        {QStringLiteral("open"), snapshot.portOpen},
        {QStringLiteral("reply_age_s"), Optional(snapshot.replyAgeSeconds)},
        {QStringLiteral("reply_overdue"), snapshot.replyOverdue},
        {QStringLiteral("lost_command"), TextOrNull(snapshot.lostCommand)},
    };
    const QJsonObject object{
        {QStringLiteral("machine"), Text(machine)},
        {QStringLiteral("state"), Text(snapshot.state)},
        {QStringLiteral("line"), Optional(snapshot.line)},
        {QStringLiteral("lines"), Optional(snapshot.lines)},
        {QStringLiteral("pass"), Optional(snapshot.pass)},
        {QStringLiteral("passes"), Optional(snapshot.passes)},
        {QStringLiteral("pieces"), static_cast<qint64>(snapshot.pieces)},
        {QStringLiteral("run_time"), TextOrNull(snapshot.runTime)},
        {QStringLiteral("remaining"), TextOrNull(snapshot.remaining)},
        {QStringLiteral("motors"), motors},
        {QStringLiteral("link"), link},
        {QStringLiteral("alarms"), alarms},
        {QStringLiteral("job"), TextOrNull(snapshot.job)},
        {QStringLiteral("version"), Text(version)},
    };
    // QJsonObject keeps its keys sorted, so equal snapshots give identical text. PublishPacer
    // relies on that when it compares a message with the last one sent.
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace tarkelo
