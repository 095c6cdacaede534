// The built program as the desktop and the operator start and end it: the command line without a
// display, the shutdown signals, where Setup.ini goes, and no file written besides it. Each run
// has a home, a configuration, a runtime and a cache folder of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "known_record.h"
#include "temp_dir.h"
#include "wait_for.h"

namespace tarkelo::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;  // "nobody" and "nogroup" on Debian

// Whether the program runs as "nobody" (the tests run as root) rather than as this user.
bool AsNobody() {
    return geteuid() == 0;
}

// The folders a desktop session gives the program, of this user or of "nobody".
struct UserFolders {
    explicit UserFolders(bool nobodys = false) {
        fs::permissions(base.Path(), fs::perms(0755));
        for (const fs::path& folder : {home, config, runtime, cache}) {
            fs::create_directories(folder);
            fs::permissions(folder, fs::perms(0700));
            if (nobodys) {
                EXPECT_EQ(chown(folder.c_str(), kNobody, kNobody), 0) << folder;
            }
        }
    }
    // Every file under the home folder (the configuration folder is inside it), hidden ones too.
    std::set<std::string> FilesAtHome() const {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(home)) {
            if (!entry.is_directory())
                files.insert(fs::relative(entry.path(), home).string());
        }
        return files;
    }
    QProcessEnvironment Environment(bool display) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           QString::fromStdString(config.string()));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                           QString::fromStdString(runtime.string()));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                           QString::fromStdString(cache.string()));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        if (display)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        else
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return environment;
    }

    TempDir base;
    fs::path home = base.Path() / "home";
    fs::path config = home / ".config";
    fs::path runtime = base.Path() / "runtime";
    fs::path cache = base.Path() / "cache";
};

// Whether the process has its handlers for the three shutdown signals in place.
bool CatchesShutdownSignals(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0)
            continue;
        const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
        for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
            if ((caught & (1ULL << (number - 1))) == 0)
                return false;
        }
        return true;
    }
    return false;
}

struct Ending {
    bool normal = false;
    int status = -1;
    std::string errors;  // standard error
};

// Starts `executable` with `arguments` (as "nobody" when `asNobody`), waits until it takes the
// shutdown signals, sends `signal` and waits for its end.
Ending RunUntilSignal(const std::string& executable, const QStringList& arguments,
                      const QProcessEnvironment& environment, int signal, bool asNobody = false) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QStringLiteral("/"));
    QStringList line = arguments;
    line.prepend(QString::fromStdString(executable));
    if (asNobody) {
        // setpriv replaces itself with the program, which keeps the process id.
        line = QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"} + line;
        line.prepend(QStringLiteral("setpriv"));
    }
    process.start(line.takeFirst(), line);
    Ending ending;
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "did not start: " << process.errorString().toStdString();
        return ending;
    }
    const qint64 pid = process.processId();
    const bool ready = WaitFor(
        [&] { return process.state() == QProcess::Running && CatchesShutdownSignals(pid); }, 30000);
    EXPECT_TRUE(ready) << "the program never took the shutdown signals";
    if (ready)
        ::kill(static_cast<pid_t>(pid), signal);
    if (!process.waitForFinished(30000)) {
        ADD_FAILURE() << "still running 30 s after " << strsignal(signal);
        process.kill();
        process.waitForFinished(10000);
    }
    ending.normal = process.exitStatus() == QProcess::NormalExit;
    ending.status = process.exitCode();
    ending.errors = process.readAllStandardError().toStdString();
    return ending;
}

struct Answer {
    int status = -1;
    std::string output;
    std::string errors;
};

Answer Ask(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TARKELO_PROGRAM), arguments);
    Answer answer;
    if (!process.waitForFinished(30000)) {
        ADD_FAILURE() << "no answer to " << arguments.join(u' ').toStdString();
        process.kill();
        process.waitForFinished(10000);
        return answer;
    }
    answer.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    answer.output = process.readAllStandardOutput().toStdString();
    answer.errors = process.readAllStandardError().toStdString();
    return answer;
}

// A settings file whose port leads nowhere, so that no run touches a real serial port.
std::string SettingsText(const UserFolders& user, const std::string& more = {}) {
    return "[Serial]\r\nCom=COM" + (user.base.Path() / "no-port").string() + "\r\n" + more +
           "[Nastaveni]\r\nInterval=500\r\n";
}

TEST(Program, ShutdownSignalsSaveTheSettingsAsTheCloseButtonDoes) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        UserFolders user;
        const std::string settings = (user.home / "Setup.ini").string();
        WriteBytes(settings, SettingsText(user));
        const Ending ending = RunUntilSignal(TARKELO_PROGRAM, {"--settings", settings.c_str()},
                                             user.Environment(true), signal);
        EXPECT_TRUE(ending.normal);
        EXPECT_EQ(ending.status, 0) << ending.errors;
        const std::string written = ReadBytes(settings);
        EXPECT_NE(written.find("[Parametry]\r\n"), std::string::npos) << written;
        EXPECT_NE(written.find("\r\nK1=1.33\r\n"), std::string::npos) << written;
        EXPECT_NE(written.find("[Nastaveni]\r\nInterval=500\r\n"), std::string::npos) << written;
    }
}

TEST(Program, ASaveThatFailsAtASignalGoesToStandardErrorWithStatusOne) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        UserFolders user;
        const std::string settings = (user.home / "Setup.ini").string();
        const std::string original = SettingsText(user);
        WriteBytes(settings, original);
        // Refused for root too: its owner may not write it.
        ASSERT_EQ(chmod(settings.c_str(), 0444), 0);
        const Ending ending = RunUntilSignal(TARKELO_PROGRAM, {"--settings", settings.c_str()},
                                             user.Environment(true), signal);
        EXPECT_TRUE(ending.normal);
        EXPECT_EQ(ending.status, 1);
        EXPECT_NE(ending.errors.find("tarkelo: Unable to write to " + settings +
                                     " (Permission denied)\n"),
                  std::string::npos)
            << ending.errors;
        EXPECT_EQ(ReadBytes(settings), original);
    }
}

// Qt's file dialog keeps a history file of its own, written when the dialog is destroyed even if
// it was never opened.
TEST(Program, RunsWithoutOpeningADialogWriteNothingButSetupIni) {
    struct Case {
        const char* what;
        bool jobRemembered;
        int signal;
    };
    const Case cases[] = {
        {"no job", false, SIGTERM},
        {"a job loaded at start-up, the dialogs left alone", true, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserFolders user;
        const std::string settings = (user.home / "Setup.ini").string();
        // The lock of one window per settings file stays beside it (removing it at the end
        // would let two copies lock two different files of one name).
        std::set<std::string> expected{"Setup.ini", "Setup.ini.lock"};
        std::string program;
        if (c.jobRemembered) {
            fs::create_directories(user.home / "jobs");
            WriteBytes((user.home / "jobs/cable.txt").string(), "M1=a*\r\n");
            program =
                "[Program]\r\nJmenoProgramu=" + (user.home / "jobs/cable.txt").string() + "\r\n";
            expected.insert("jobs/cable.txt");
        }
        WriteBytes(settings, SettingsText(user, program));
        const Ending ending = RunUntilSignal(TARKELO_PROGRAM, {"--settings", settings.c_str()},
                                             user.Environment(true), c.signal);
        EXPECT_EQ(ending.status, 0) << ending.errors;
        EXPECT_EQ(user.FilesAtHome(), expected);
        EXPECT_FALSE(fs::exists(user.config / "QtProject.conf"));
    }
}

TEST(Program, AnswersTheCommandLineWithoutADisplay) {
    UserFolders user;
    const QProcessEnvironment noDisplay = user.Environment(false);

    const Answer version = Ask({"--version"}, noDisplay);
    EXPECT_EQ(version.status, 0) << version.errors;
    EXPECT_EQ(version.output, "tarkelo " TARKELO_PROGRAM_VERSION "\n");

    const Answer help = Ask({"--help"}, noDisplay);
    EXPECT_EQ(help.status, 0) << help.errors;
    EXPECT_NE(help.output.find("--settings <file>"), std::string::npos) << help.output;

    const Answer unknown = Ask({"--no-such-option"}, noDisplay);
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.errors.find("no-such-option"), std::string::npos) << unknown.errors;
    EXPECT_TRUE(user.FilesAtHome().empty());
}

// Installed where the user may not write (a system folder, a copied folder of root's), with no
// Setup.ini beside it: the user's configuration folder takes the file, made on the first save.
TEST(Program, AProgramInAFolderTheUserMayNotWriteKeepsSetupIniInTheConfigFolder) {
    if (AsNobody()) {
        ASSERT_TRUE(fs::exists("/usr/bin/setpriv"));
    }
    UserFolders user(AsNobody());
    const fs::path folder = user.base.Path() / "app";
    fs::create_directory(folder);
    const fs::path program = folder / "tarkelo";
    fs::copy_file(TARKELO_PROGRAM, program);
    fs::permissions(program, fs::perms(0755));
    // Root's folder for "nobody"; for an ordinary user, a folder of its own without write access.
    fs::permissions(folder, fs::perms(AsNobody() ? 0755 : 0555));

    const Ending ending =
        RunUntilSignal(program.string(), {}, user.Environment(true), SIGTERM, AsNobody());
    EXPECT_EQ(ending.status, 0) << ending.errors;
    const fs::path saved = user.config / "tarkelo" / "Setup.ini";
    EXPECT_NE(ReadBytes(saved.string()).find("[Parametry]\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "Setup.ini"));
    EXPECT_EQ(user.FilesAtHome(), std::set<std::string>{".config/tarkelo/Setup.ini"});
}

// The settings in the user's config folder (a program installed where the user may not write):
// --report reads the record of the user's data folder, $XDG_DATA_HOME/tarkelo/Vyroba.sqlite, with
// no display.
TEST(Program, ReportReadsTheRecordInTheDataFolderWithoutADisplay) {
    UserFolders user(AsNobody());
    const fs::path data = user.base.Path() / "data";
    const fs::path record = data / "tarkelo" / "Vyroba.sqlite";
    fs::create_directories(record.parent_path());
    std::string error;
    ASSERT_TRUE(WriteKnownRecord(record.string(), error)) << error;
    const fs::path folder = user.base.Path() / "app";
    fs::create_directory(folder);
    const fs::path program = folder / "tarkelo";
    fs::copy_file(TARKELO_PROGRAM, program);
    fs::permissions(program, fs::perms(0755));
    fs::permissions(folder, fs::perms(AsNobody() ? 0755 : 0555));
    for (const fs::path& path : {data, data / "tarkelo", record}) {
        if (AsNobody()) {
            EXPECT_EQ(chown(path.c_str(), kNobody, kNobody), 0) << path;
        }
    }

    QProcessEnvironment environment = user.Environment(false);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data.string()));
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    QStringList line{QString::fromStdString(program.string()), "--report", "--since", "2026-03-12"};
    if (AsNobody())
        line = QStringList{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"} +
               line;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(line.takeFirst(), line);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const std::string output = process.readAllStandardOutput().toStdString();
    EXPECT_EQ(output.rfind("Vyroba: od 2026-03-12\n", 0), 0u) << output;
    EXPECT_NE(output.find("2026-03-12 05:00:00  2026-03-12 05:20:00  (neulozena)"),
              std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(folder / "Vyroba.sqlite"));
}

// Okno/Meritko: a bad value is named on standard error and the window still runs at its own
// size; the key stays in the file as the operator wrote it.
TEST(Program, ABadWindowScaleIsNamedOnStandardErrorAndTheWindowStillRuns) {
    UserFolders user;
    const std::string settings = (user.home / "Setup.ini").string();
    WriteBytes(settings, SettingsText(user, "[Okno]\r\nMeritko=9\r\n"));
    const Ending ending = RunUntilSignal(TARKELO_PROGRAM, {"--settings", settings.c_str()},
                                         user.Environment(true), SIGTERM);
    EXPECT_EQ(ending.status, 0) << ending.errors;
    EXPECT_NE(ending.errors.find("tarkelo: " + settings +
                                 ": [Okno] Meritko \"9\" je mimo rozsah 0,5 az 4, okno zustava v "
                                 "puvodni velikosti.\n"),
              std::string::npos)
        << ending.errors;
    EXPECT_NE(ReadBytes(settings).find("[Okno]\r\nMeritko=9\r\n"), std::string::npos);
}

// The width of a PNG image, from its header (the IHDR chunk comes first); 0 when it is none.
std::uint32_t PngWidth(const std::string& path) {
    const std::string bytes = ReadBytes(path);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return 0;
    std::uint32_t width = 0;
    for (int i = 16; i < 20; ++i) width = (width << 8) | static_cast<unsigned char>(bytes[i]);
    return width;
}

// The window drawn at the scale of Okno/Meritko, as the screenshot tool draws it with the same
// reading of Setup.ini before its window exists: 908 logical pixels wide, so many times more
// device pixels. A scale given in the environment wins.
TEST(Program, TheWindowIsDrawnAtTheScaleOfSetupIni) {
    struct Case {
        const char* scale;        // Meritko; nullptr: no key
        const char* environment;  // QT_SCALE_FACTOR; nullptr: none
        std::uint32_t width;
        const char* message;  // a part of standard error
    };
    const Case cases[] = {
        {nullptr, nullptr, 908, ""},
        {"1,5", nullptr, 1362, ""},
        {"2.0", nullptr, 1816, ""},
        {"1,5", "1", 908, ""},
        {"velky", nullptr, 908, "Meritko \"velky\" neni cislo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale ? c.scale : "no key");
        UserFolders user;
        // The tool reads the Setup.ini beside its executable.
        const fs::path tool = user.home / "tarkelo-screenshot";
        fs::copy_file(TARKELO_SCREENSHOT, tool);
        WriteBytes((user.home / "Setup.ini").string(),
                   SettingsText(user, c.scale ? "[Okno]\r\nMeritko=" + std::string(c.scale) + "\r\n"
                                              : std::string()));
        QProcessEnvironment environment = user.Environment(true);
        environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
        if (c.environment)
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"),
                               QString::fromLatin1(c.environment));
        const std::string image = (user.base.Path() / "window.png").string();
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(tool.string()), {QString::fromStdString(image)});
        ASSERT_TRUE(process.waitForFinished(30000));
        const std::string errors = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitCode(), 0) << errors;
        EXPECT_EQ(PngWidth(image), c.width);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

}  // namespace
}  // namespace tarkelo::testing

int main(int argc, char** argv) {
    // WaitFor runs the event loop of this process while the program starts.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
