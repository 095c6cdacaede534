/*
 * Turns the run's view, the motor table and the job path into the state message in two steps.
 * GatherSnapshot copies and converts the values, leaving a field empty when the view has nothing
 * to show for it. StatusJson then writes them out as JSON, where empty optionals and the texts
 * passed through TextOrNull become null. Neither function keeps state between calls.
 */
#include "telemetry/status_snapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "run/run_status.h"

namespace tarkelo {
namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Tests whether a value is present, not whether it is zero: an optional holding 0 is written as 0,
// and only an empty one as null.
QJsonValue Optional(const auto& value) {
    if (!value)
        return QJsonValue(QJsonValue::Null);
    return QJsonValue(static_cast<qint64>(*value));
}

QJsonValue TextOrNull(const std::string& text) {
    return text.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(Text(text));
}

}  // namespace

StatusSnapshot GatherSnapshot(const RunView& view, const MotorStateTable& motors,
                              const std::string& jobFile) {
    StatusSnapshot snapshot;
    snapshot.state = RunPhaseName(view.phase);
    if (view.lineShown) {
        if (view.selection >= 0)
            snapshot.line = view.selection + 1;
        snapshot.lines = view.lines;
    }
    snapshot.pass = view.pass;
    snapshot.passes = view.passes;
    if (view.runTimeMs)
        snapshot.runTime = FormatRunTime(*view.runTimeMs);
    if (view.remainingMs)
        snapshot.remaining = FormatRunTime(*view.remainingMs);
    snapshot.portOpen = view.portOpen;
    if (view.portOpen) {
        snapshot.replyOverdue = view.replyOverdue;
        // Integer division drops the fraction: 2900 ms becomes 2, and 999 ms becomes 0.
        if (view.replied)
            snapshot.replyAgeSeconds = view.replyAgeMs / 1000;
    }
    snapshot.lostCommand = view.lostCommand;
    // The red fields as the status line words them, so the dashboard reads what the operator does.
    for (const StatusField& field : StatusFieldsOf(view)) {
        if (field.alarm)
            snapshot.alarms.push_back(field.text);
    }
    // The table is read by motor numbers 1 to 3, the array from 0, so motor 1 lands in element 0.
    for (int motor = 1; motor <= 3; ++motor)
        snapshot.motors[static_cast<std::size_t>(motor - 1)] = motors[motor];
    snapshot.pieces = view.pieces;
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept;
    // "jobs/a.txt" gives "a.txt".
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
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace tarkelo
