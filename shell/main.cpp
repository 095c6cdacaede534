// tarkelo: the operator's program. Everything it keeps is in one Setup.ini: the one --settings
// names, else the one LocateSettings finds (beside the executable or in the user's config folder).
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QSessionManager>
#include <QSettings>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "core/redo_record.h"
#include "core/version.h"
#include "record/order_commands.h"
#include "record/production_record.h"
#include "record/report.h"
#include "settings/regional_format.h"
#include "settings/settings_lock.h"
#include "settings/settings_path.h"
#include "settings/window_scale.h"
#include "shell/event_dispatcher.h"
#include "shell/main_window.h"
#include "shell/oee_command.h"
#include "shell/qt_translations.h"
#include "shell/shutdown_requests.h"

namespace {

// What the command line asks for.
struct CommandLine {
    std::string settingsFile;  // absolute; empty for the usual Setup.ini
    bool report = false;       // --report: print the production record and end
    std::string since;
    std::string until;
    bool csv = false;
    bool oee = false;  // --oee with --report: the OEE per shift instead
    // --import-articles, --import-orders, --export-articles, --orders: the command and its file.
    std::optional<tarkelo::OrderCommand> orderCommand;
    // --order: the window starts with that order loaded; with --report, the one order shown.
    std::string order;
};

// The one command on articles or orders the command line asks for, in the order of `options`
// (--import-articles, --import-orders, --export-articles, --orders); none when it asks for none.
// Ends the process when it asks for more than one.
std::optional<tarkelo::OrderCommand> ReadOrderCommand(
    const QCommandLineParser& parser, const std::array<const QCommandLineOption*, 4>& options) {
    using Kind = tarkelo::OrderCommand::Kind;
    constexpr Kind kKinds[] = {Kind::ImportArticles, Kind::ImportOrders, Kind::ExportArticles,
                               Kind::ListOrders};
    std::optional<tarkelo::OrderCommand> command;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (!parser.isSet(*options[i]))
            continue;
        if (command) {
            std::fprintf(stderr,
                         "tarkelo: --import-articles, --import-orders, --export-articles "
                         "and --orders go one at a time.\n");
            std::exit(1);
        }
        command = tarkelo::OrderCommand{};
        command->kind = kKinds[i];
        if (kKinds[i] != Kind::ListOrders)
            command->file =
                QDir::current().absoluteFilePath(parser.value(*options[i])).toStdString();
    }
    return command;
}

// The command line, read before the window's application exists, so that --help, --version, a
// bad option and --report answer on a terminal without a display. Ends the process for the first
// three.
CommandLine ReadCommandLine(int argc, char* argv[]) {
    QCoreApplication commandLine(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarkelo"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tarkelo::kVersion));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sends a job program line by line to the motor controller of a wire cutting and "
        "stripping machine."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption settings(
        QStringList{QStringLiteral("settings")},
        QStringLiteral("Keeps the settings in <file> instead of the usual Setup.ini, so that one "
                       "PC can drive two machines with two settings files."),
        QStringLiteral("file"));
    const QCommandLineOption report(
        QStringList{QStringLiteral("report")},
        QStringLiteral("Prints the production record of the settings file (the totals per day and "
                       "per job, then every run, newest first, then the totals per order and per "
                       "article of the runs made for an order) and ends; needs no display."));
    const QCommandLineOption since(
        QStringList{QStringLiteral("since")},
        QStringLiteral("With --report: only the runs started on <date> (YYYY-MM-DD, local time) "
                       "or later."),
        QStringLiteral("date"));
    const QCommandLineOption until(
        QStringList{QStringLiteral("until")},
        QStringLiteral("With --report: only the runs started on <date> (YYYY-MM-DD, local time) "
                       "or earlier."),
        QStringLiteral("date"));
    const QCommandLineOption csv(
        QStringList{QStringLiteral("csv")},
        QStringLiteral("With --report: the runs as CSV in the locale's spreadsheet conventions "
                       "(';' between fields where the decimal mark is a comma, else ',')."));
    const QCommandLineOption oee(
        QStringList{QStringLiteral("oee")},
        QStringLiteral("With --report: the OEE per shift of the plan in [Smeny] of the settings "
                       "file (availability, performance, quality), with --csv as CSV."));
    const QCommandLineOption importArticles(
        QStringList{QStringLiteral("import-articles")},
        QStringLiteral("Adds the articles of <file> (CSV) to the production record, all or none, "
                       "and ends."),
        QStringLiteral("file"));
    const QCommandLineOption importOrders(
        QStringList{QStringLiteral("import-orders")},
        QStringLiteral("Adds the orders of <file> (CSV) to the production record, all or none, "
                       "and ends."),
        QStringLiteral("file"));
    const QCommandLineOption exportArticles(
        QStringList{QStringLiteral("export-articles")},
        QStringLiteral("Writes the articles to <file> (CSV), their jobs beside it, and ends."),
        QStringLiteral("file"));
    const QCommandLineOption orders(
        QStringList{QStringLiteral("orders")},
        QStringLiteral("Prints the orders (by due date) and ends; with --csv as CSV."));
    const QCommandLineOption order(
        QStringList{QStringLiteral("order")},
        QStringLiteral("Starts the window with the order <number> of the production record "
                       "loaded (its article's job and fields), not started; with --report: only "
                       "that order's runs and totals."),
        QStringLiteral("number"));
    parser.addOptions({settings, report, since, until, csv, oee, importArticles, importOrders,
                       exportArticles, orders, order});
    parser.process(commandLine);
    CommandLine line;
    // Absolute now, so that the file stays the same whatever the working directory becomes.
    if (parser.isSet(settings))
        line.settingsFile = QDir::current().absoluteFilePath(parser.value(settings)).toStdString();
    line.report = parser.isSet(report);
    line.since = parser.value(since).toStdString();
    line.until = parser.value(until).toStdString();
    line.csv = parser.isSet(csv);
    line.oee = parser.isSet(oee);
    if (line.oee && !line.report) {
        std::fprintf(stderr, "tarkelo: --oee goes with --report.\n");
        std::exit(1);
    }
    line.order = parser.value(order).toStdString();
    if (parser.isSet(order) && (parser.isSet(orders) || parser.isSet(importArticles) ||
                                parser.isSet(importOrders) || parser.isSet(exportArticles))) {
        std::fprintf(stderr,
                     "tarkelo: --order starts the window or goes with --report; it goes with no "
                     "other command.\n");
        std::exit(1);
    }
    line.orderCommand =
        ReadOrderCommand(parser, {&importArticles, &importOrders, &exportArticles, &orders});
    if (line.orderCommand && line.report) {
        std::fprintf(stderr,
                     "tarkelo: --report and the commands on articles and orders go one at "
                     "a time.\n");
        std::exit(1);
    }
    if (line.orderCommand && line.orderCommand->kind == tarkelo::OrderCommand::Kind::ListOrders &&
        !parser.isSet(since) && !parser.isSet(until)) {
        line.orderCommand->csv = line.csv;
    } else if (!line.report && (parser.isSet(since) || parser.isSet(until) || line.csv)) {
        std::fprintf(stderr, "tarkelo: --since, --until and --csv go with --report.\n");
        std::exit(1);
    }
    return line;
}

// --report: the record of the settings file printed on standard output. Reads only: it takes no
// lock, so that it runs beside the window that drives the machine on the same settings.
int PrintReport(const CommandLine& line, int argc, char* argv[]) {
    QCoreApplication application(argc, argv);  // the SQL driver is a plugin
    tarkelo::SettingsLocation location{line.settingsFile, false};
    if (location.path.empty())
        location = tarkelo::LocateSettings(tarkelo::ProgramSettingsPlaces());
    tarkelo::ReportRequest request;
    request.recordPath = tarkelo::RecordPathFor(location.path, location.createFolder);
    request.since = line.since;
    request.until = line.until;
    request.order = line.order;  // with --report, the order to show alone
    request.csv = line.csv;
    request.numberFormat = tarkelo::RegionalNumberFormat();
    const tarkelo::Result<std::string> report = tarkelo::RunReport(request);
    if (!report) {
        std::fprintf(stderr, "tarkelo: %s\n", report.error().c_str());
        return 1;
    }
    std::fwrite(report->data(), 1, report->size(), stdout);
    return 0;
}

// --import-articles, --import-orders, --export-articles, --orders on the record of the settings
// file: the window may run beside them on the same settings, so no lock is taken.
int RunOrderCommand(const CommandLine& line, int argc, char* argv[]) {
    QCoreApplication application(argc, argv);  // the SQL driver is a plugin
    tarkelo::SettingsLocation location{line.settingsFile, false};
    if (location.path.empty())
        location = tarkelo::LocateSettings(tarkelo::ProgramSettingsPlaces());
    tarkelo::OrderCommand command = *line.orderCommand;
    command.recordPath = tarkelo::RecordPathFor(location.path, location.createFolder);
    command.numberFormat = tarkelo::RegionalNumberFormat();
    std::string out;
    std::string error;
    const int status = tarkelo::RunOrderCommand(command, out, error);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!error.empty())
        std::fprintf(stderr, "tarkelo: %s\n", error.c_str());
    return status;
}

// Qt's file dialog keeps its history in a QtProject.conf of the user's, also in a run that opens
// no dialog. The program keeps nothing besides Setup.ini, so Qt's own settings go to a place where
// no file can be made ("/dev/null" is no folder); reading them finds nothing, writing them fails
// silently.
void KeepQtSettingsOffDisk() {
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
        QSettings::setPath(format, QSettings::SystemScope, QStringLiteral("/dev/null"));
    }
}

// Whether a message box can be shown: a display to show it on and nobody scripting the run
// offscreen (where a box would wait forever for a click).
bool CanShowABox() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && (std::string(platform).starts_with("offscreen") ||
                                std::string(platform).starts_with("minimal")))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// Okno/Meritko of the settings file enlarges the window for an operator who reads it from a few
// steps away. The toolkit takes its scale only before the application object exists, so the key
// is read on its own before it; a bad value is named on stderr and the window keeps its size.
void ScaleTheWindow(const std::string& settingsFile) {
    const tarkelo::Result<void> applied = tarkelo::ApplyWindowScale(settingsFile);
    if (!applied)
        std::fprintf(stderr, "tarkelo: %s\n", applied.error().c_str());
}

// A second copy on the same settings file would overwrite the first's values when it closes:
// it is told so at once (on stderr, and in a box where there is a display) and does not run.
int RefuseToRun(const std::string& reason, int argc, char* argv[]) {
    std::fprintf(stderr, "tarkelo: %s\n", reason.c_str());
    if (CanShowABox()) {
        QApplication application(argc, argv);
        tarkelo::InstallQtTranslations(application, QLocale::system());
        QMessageBox::critical(nullptr, QStringLiteral("Tarkelo"), QString::fromStdString(reason));
    }
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    const CommandLine line = ReadCommandLine(argc, argv);
    if (line.report && line.oee)
        return tarkelo::PrintOeeReport({line.settingsFile, line.since, line.until, line.csv}, argc,
                                       argv);
    if (line.report)
        return PrintReport(line, argc, argv);
    if (line.orderCommand)
        return RunOrderCommand(line, argc, argv);
    const std::string& settingsFile = line.settingsFile;
    const tarkelo::SettingsLockOutcome lock =
        tarkelo::LockSettingsFile(settingsFile.empty() ? tarkelo::SettingsPath() : settingsFile);
    if (!lock.refusal.empty())
        return RefuseToRun(lock.refusal, argc, argv);
    if (!lock.warning.empty())
        std::fprintf(stderr, "tarkelo: %s\n", lock.warning.c_str());
    // Saves in place that a crash cut short are finished before the settings are read.
    tarkelo::RecoverInterruptedWrites();
    KeepQtSettingsOffDisk();
    tarkelo::ChooseEventDispatcher();
    ScaleTheWindow(settingsFile.empty() ? tarkelo::SettingsPath() : settingsFile);
    QApplication application(argc, argv);
    // Qt's own texts (its dialogs' buttons, the editor's context menu) in the language of the
    // user's locale (LC_ALL, LC_MESSAGES, LANG), beside the program's Czech ones.
    tarkelo::InstallQtTranslations(application, QLocale::system());
    tarkelo::FormOptions options = tarkelo::ProgramFormOptions(settingsFile);
    options.startOrder = line.order;
    tarkelo::TForm1 form(std::move(options));
    // Signals and the session's logout close the window as its close button does.
    tarkelo::ShutdownRequests requests([&form] { form.CloseUnattended(); });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager&) { form.CloseUnattended(); });
    form.show();
    return application.exec();
}
