/*
 * Turns the command into one report request, runs it, then sends the report text to standard
 * output and the messages to standard error, so redirected CSV output holds no message lines.
 */
#include "shell/oee_command.h"

#include <QCoreApplication>
#include <cstdio>
#include <vector>

#include "record/oee_report.h"
#include "record/production_record.h"
#include "settings/regional_format.h"
#include "settings/settings_path.h"

namespace tarkelo {

int PrintOeeReport(const OeeCommand& command, int argc, char* argv[]) {
    QCoreApplication application(argc, argv);  // the SQL driver is a plugin
    SettingsLocation location{command.settingsFile, false};
    // A settings file named in the command skips the search and keeps createFolder false.
    if (location.path.empty())
        location = LocateSettings(ProgramSettingsPlaces());
    OeeReportRequest request;
    request.recordPath = RecordPathFor(location.path, location.createFolder);
    request.settingsPath = location.path;
    request.since = command.since;
    request.until = command.until;
    request.csv = command.csv;
    request.numberFormat = RegionalNumberFormat();
    std::string out;
    std::vector<std::string> messages;
    const int status = RunOeeReport(request, out, messages);
    // Written by length whatever the status, so percent signs and null bytes pass through
    // unchanged.
    std::fwrite(out.data(), 1, out.size(), stdout);
    for (const std::string& message : messages)
        std::fprintf(stderr, "tarkelo: %s\n", message.c_str());
    return status;
}

}  // namespace tarkelo
