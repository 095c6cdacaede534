// tarkelo: the operator's program. Everything it keeps is in one Setup.ini: the one --settings
// names, else the one LocateSettings finds (beside the executable or in the user's config folder).
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSessionManager>
#include <QSettings>
#include <optional>
#include <string>

#include "core/version.h"
#include "shell/event_dispatcher.h"
#include "shell/main_window.h"
#include "shell/shutdown_requests.h"

namespace {

// The command line, read before the window's application exists, so that --help, --version and a
// bad option answer on a terminal without a display. Ends the process for those.
std::string SettingsFileArgument(int argc, char* argv[]) {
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
    parser.addOption(settings);
    parser.process(commandLine);
    if (!parser.isSet(settings))
        return {};
    // Absolute now, so that the file stays the same whatever the working directory becomes.
    return QDir::current().absoluteFilePath(parser.value(settings)).toStdString();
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

}  // namespace

int main(int argc, char* argv[]) {
    const std::string settingsFile = SettingsFileArgument(argc, argv);
    KeepQtSettingsOffDisk();
    tarkelo::ChooseEventDispatcher();
    QApplication application(argc, argv);
    tarkelo::TForm1 form(tarkelo::ProgramFormOptions(settingsFile));
    // Signals and the session's logout close the window as its close button does.
    tarkelo::ShutdownRequests requests([&form] { form.CloseUnattended(); });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager&) { form.CloseUnattended(); });
    form.show();
    return application.exec();
}
