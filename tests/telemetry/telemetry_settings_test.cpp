/*
 * Writes Setup.ini files with differing [MQTT] sections, loads them with LoadTelemetrySettings and
 * checks the values, the problem told to the operator and, above all, when a password is given.
 * The environment is handed in as a function, so no result depends on the real variables of the
 * process. A table covers the section's keys and the modes and sizes of the password file; two
 * further tests bring in files of another user and need root. One more test saves the program's
 * other settings into the same file and looks for the section unchanged.
 */
#include "telemetry/telemetry_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "fake_targets.h"
#include "planted_files.h"
#include "settings/settings.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using testing::TempDir;
using testing::WriteBytes;

struct SettingsCase {
    const char* name;
    // When this is empty the section's header is left out too, so the file then has no [MQTT] at
    // all.
    std::string mqtt;            // the [MQTT] section's lines; "{pw}" stands for the password file
    mode_t passwordMode;         // the password file's mode (0: no file)
    const char* environment;     // TARKELO_MQTT_HESLO, or nullptr for none
    TelemetrySettings expected;  // `problem` and `notice` compared by their beginnings
    std::size_t passwordFileBytes = 0;  // the password file padded to this size (0: as it is)
};

// What a server and a port alone should give; the other fields keep their defaults. The default
// machine is the host name that the test passes to the loader, so a case that names no machine
// expects that one.
TelemetrySettings On(std::string host, int port, std::string machine = "dilna-pc") {
    TelemetrySettings s;
    s.enabled = true;
    s.host = std::move(host);
    s.port = port;
    s.machine = std::move(machine);
    return s;
}

// Works on its own copy and returns it, so a case states just what differs from On.
TelemetrySettings With(TelemetrySettings s, auto change) {
    change(s);
    return s;
}

constexpr const char* kClear = "MQTT: heslo se posila bez sifrovani";
constexpr const char* kNotWithoutTls = "MQTT: heslo by k brokeru slo bez sifrovani, nepripojeno";
// One byte over the limit. It stands before the table because a case there keeps a pointer to its
// characters, which must be built first and live as long as the table.
const std::string kLongPassword(kMaxPasswordBytes + 1, 'h');

// A password file that is named wins over the environment, and one that is refused or missing does
// not fall back to it: those cases offer "z prostredi" and still expect no password. A problem
// leaves the server and port as read; a port that cannot be used gives way to the default, 1883,
// or 8883 with TLS. When several things are wrong, as in the last case, the port's problem is the
// one told, before the topic's and the password file's.
const SettingsCase kSettingsCases[] = {
    {"NoSectionIsOff", "", 0, "tajne", TelemetrySettings{}},
    {"EmptyServerIsOff", "Server=\r\nPort=1900\r\n", 0, nullptr, TelemetrySettings{}},
    {"DefaultsForAServerAlone", "Server=broker.dilna\r\n", 0, nullptr, On("broker.dilna", 1883)},
    {"TlsMovesTheDefaultPort", "Server=b\r\nTLS=1\r\nCA=/etc/ca.pem\r\n", 0, nullptr,
     With(On("b", 8883), [](auto& s) { s.tls = true, s.caFile = "/etc/ca.pem"; })},
    {"AllKeysGiven",
     "Server=10.0.0.5\r\nPort=1884\r\nTema=zavod\r\nStroj=linka 3\r\nUzivatel=tarkelo\r\n", 0,
     nullptr,
     With(On("10.0.0.5", 1884, "linka 3"), [](auto& s) { s.topic = "zavod", s.user = "tarkelo"; })},
    {"EmptyMachineIsTheHostName", "Server=b\r\nStroj=\r\n", 0, nullptr, On("b", 1883)},
    {"PortThatIsNoNumber", "Server=b\r\nPort=18x3\r\n", 0, nullptr,
     With(On("b", 1883), [](auto& s) { s.problem = "MQTT: Port=18x3 v Setup.ini neni cislo"; })},
    {"PortOutOfRange", "Server=b\r\nPort=70000\r\n", 0, nullptr,
     With(On("b", 1883), [](auto& s) { s.problem = "MQTT: Port=70000"; })},
    {"PasswordFromTheEnvironment", "Server=b\r\nUzivatel=u\r\nBezTLS=1\r\n", 0, "z prostredi",
     With(On("b", 1883),
          [](auto& s) {
              // A password allowed without TLS comes with a notice. With TLS=1 the same permission
              // sets the flag too, but no notice is expected.
              s.user = "u", s.password = "z prostredi", s.passwordInClear = true, s.notice = kClear;
          })},
    {"PasswordFileOfTheOwnerOnly", "Server=b\r\nHesloSoubor={pw}\r\nBezTLS=1\r\n", 0600,
     "z prostredi",
     With(On("b", 1883),
          [](auto& s) { s.password = "ze souboru", s.passwordInClear = true, s.notice = kClear; })},
    {"PasswordFileReadOnlyByTheOwner", "Server=b\r\nHesloSoubor={pw}\r\nBezTLS=1\r\n", 0400,
     nullptr,
     With(On("b", 1883),
          [](auto& s) { s.password = "ze souboru", s.passwordInClear = true, s.notice = kClear; })},
    {"PasswordFileTheGroupMayRead", "Server=b\r\nHesloSoubor={pw}\r\n", 0640, "z prostredi",
     With(On("b", 1883), [](auto& s) { s.problem = "MQTT: soubor s heslem {pw} smi cist jen"; })},
    {"PasswordFileOthersMayWrite", "Server=b\r\nHesloSoubor={pw}\r\n", 0602, nullptr,
     With(On("b", 1883), [](auto& s) { s.problem = "MQTT: soubor s heslem {pw} smi cist jen"; })},
    {"PasswordFileMissing", "Server=b\r\nHesloSoubor={pw}\r\n", 0, "z prostredi",
     With(On("b", 1883), [](auto& s) { s.problem = "MQTT: soubor s heslem {pw} nelze precist"; })},
    {"PasswordFileOfTheLongestSize", "Server=b\r\nTLS=1\r\nHesloSoubor={pw}\r\n", 0600, nullptr,
     With(On("b", 8883), [](auto& s) { s.tls = true, s.password = "ze souboru"; }),
     kMaxPasswordBytes},
    {"PasswordFileTooLarge", "Server=b\r\nTLS=1\r\nHesloSoubor={pw}\r\n", 0600, "z prostredi",
     With(On("b", 8883),
          [](auto& s) {
              // The limit is on the whole file, not on the password: the first line has 10 bytes
              // here as well, and one byte less of padding is accepted in the case above.
              s.tls = true, s.problem = "MQTT: soubor s heslem {pw} je delsi nez 4096 bajtu";
          }),
     kMaxPasswordBytes + 1},
    {"PasswordInTheEnvironmentTooLong", "Server=b\r\nTLS=1\r\n", 0, kLongPassword.c_str(),
     With(On("b", 8883),
          [](auto& s) {
              // The same limit holds for the variable, whose value is 4097 characters long here.
              // It is refused rather than cut short.
              s.tls = true, s.problem = "MQTT: heslo v TARKELO_MQTT_HESLO je delsi nez 4096 bajtu";
          })},

    // A password goes over TLS, or without it only when BezTLS=1 says so.
    {"PasswordFileWithoutTlsIsRefused", "Server=b\r\nHesloSoubor={pw}\r\n", 0600, nullptr,
     With(On("b", 1883), [](auto& s) { s.problem = kNotWithoutTls; })},
    {"PasswordFromTheEnvironmentWithoutTlsIsRefused", "Server=b\r\nBezTLS=0\r\n", 0, "z prostredi",
     With(On("b", 1883), [](auto& s) { s.problem = kNotWithoutTls; })},
    {"PasswordOverTls", "Server=b\r\nTLS=1\r\nUzivatel=u\r\nHesloSoubor={pw}\r\n", 0600, nullptr,
     With(On("b", 8883), [](auto& s) { s.tls = true, s.user = "u", s.password = "ze souboru"; })},
    {"BezTlsWithTlsWarnsOfNothing", "Server=b\r\nTLS=1\r\nBezTLS=1\r\n", 0, "z prostredi",
     With(On("b", 8883),
          [](auto& s) { s.tls = true, s.password = "z prostredi", s.passwordInClear = true; })},
    {"UserWithoutAPasswordNeedsNoTls", "Server=b\r\nUzivatel=u\r\n", 0, nullptr,
     With(On("b", 1883), [](auto& s) { s.user = "u"; })},

    // The topics: levels joined by '/', never a wildcard, an empty level or a broker's own topic.
    {"TopicOfSeveralLevels", "Server=b\r\nTema=zavod/hala-2\r\n", 0, nullptr,
     With(On("b", 1883), [](auto& s) { s.topic = "zavod/hala-2"; })},
    {"EmptyTopicIsTheDefault", "Server=b\r\nTema=\r\n", 0, nullptr, On("b", 1883)},
    {"TopicOfWildcards", "Server=b\r\nTema=#/+/x\r\n", 0, nullptr,
     With(On("b", 1883),
          [](auto& s) {
              // A refused topic is still expected in the settings as it was written; it is the
              // problem that marks it as unusable.
              s.topic = "#/+/x", s.problem = "MQTT: Tema=#/+/x v Setup.ini: znaky # a + v tematu";
          })},
    {"TopicWithAPlusInALevel", "Server=b\r\nTema=zavod/a+b\r\n", 0, nullptr,
     With(On("b", 1883),
          [](auto& s) {
              // The sign is refused inside a level too, not just where it makes up a level by
              // itself.
              s.topic = "zavod/a+b", s.problem = "MQTT: Tema=zavod/a+b v Setup.ini: znaky # a +";
          })},
    {"TopicWithAnEmptyLevel", "Server=b\r\nTema=zavod//x\r\n", 0, nullptr,
     With(On("b", 1883),
          [](auto& s) {
              s.topic = "zavod//x", s.problem = "MQTT: Tema=zavod//x v Setup.ini: prazdna uroven";
          })},
    {"TopicStartingWithASlash", "Server=b\r\nTema=/zavod\r\n", 0, nullptr,
     With(On("b", 1883),
          [](auto& s) {
              // A leading slash puts an empty level before the first name, just as a trailing one
              // puts an empty level after the last.
              s.topic = "/zavod", s.problem = "MQTT: Tema=/zavod v Setup.ini: prazdna uroven";
          })},
    {"TopicEndingWithASlash", "Server=b\r\nTema=zavod/\r\n", 0, nullptr,
     With(On("b", 1883),
          [](auto& s) {
              s.topic = "zavod/", s.problem = "MQTT: Tema=zavod/ v Setup.ini: prazdna uroven";
          })},
    {"TopicOfTheBroker", "Server=b\r\nTema=$SYS/x\r\n", 0, nullptr,
     With(On("b", 1883),
          [](auto& s) {
              s.topic = "$SYS/x", s.problem = "MQTT: Tema=$SYS/x v Setup.ini: temata zacinajici $";
          })},
    {"MachineOfTwoLevels", "Server=b\r\nStroj=linka/3\r\n", 0, nullptr,
     With(On("b", 1883, "linka/3"),
          [](auto& s) { s.problem = "MQTT: Stroj=linka/3 v Setup.ini: jmeno stroje nesmi"; })},
    {"MachineWithAWildcard", "Server=b\r\nStroj=linka#3\r\n", 0, nullptr,
     With(On("b", 1883, "linka#3"),
          [](auto& s) { s.problem = "MQTT: Stroj=linka#3 v Setup.ini: znaky # a +"; })},
    {"MachineNotInUtf8", "Server=b\r\nStroj=linka \xe8\r\n", 0, nullptr,
     With(
         On("b", 1883, "linka \xe8"),
         [](auto& s) { s.problem = "MQTT: Stroj=linka \xe8 v Setup.ini neni platny text UTF-8"; })},
    {"MachineInUtf8", "Server=b\r\nStroj=linka \xc4\x8d\r\n", 0, nullptr,
     On("b", 1883, "linka \xc4\x8d")},
    {"TheFirstProblemIsTold", "Server=b\r\nPort=18x3\r\nTema=#\r\nHesloSoubor={pw}\r\n", 0644,
     nullptr,
     With(On("b", 1883),
          [](auto& s) { s.topic = "#", s.problem = "MQTT: Port=18x3 v Setup.ini neni cislo"; })},
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

// Puts the real path of the password file in place of the marker, both in the section and in the
// expected problem. The search starts again from the front each time, so a path that itself held
// the marker would never let the loop end.
std::string Replaced(std::string text, const std::string& passwordFile) {
    for (std::size_t at = text.find("{pw}"); at != std::string::npos; at = text.find("{pw}"))
        text.replace(at, 4, passwordFile);
    return text;
}

class MqttSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(MqttSettings, AreReadFromTheSection) {
    const SettingsCase& c = GetParam();
    TempDir dir;
    const std::string passwordFile = dir.File("heslo");
    const std::string path = dir.File("Setup.ini");
    // The [Serial] section is there in every case, so the loader also has to pass over keys that
    // are not its own.
    WriteBytes(
        path, "[Serial]\r\nCom=COM1\r\n" +
                  (c.mqtt.empty() ? std::string() : "[MQTT]\r\n" + Replaced(c.mqtt, passwordFile)));
    if (c.passwordMode != 0) {
        // Only the first line is the password; the second is there to show that it is left out.
        std::string content = "ze souboru\ndruhy radek\n";
        // Taking the larger size keeps the text whole when no padding is asked for. The padding
        // goes after the second line, so the password in the first stays the same.
        content.resize(std::max(content.size(), c.passwordFileBytes), 'x');
        WriteBytes(passwordFile, content);
        // Set after the writing, since a mode of 0400 would keep an ordinary user from writing the
        // file. Setting it by chmod also makes the mode exact, whatever the umask took away when
        // the file was created.
        ASSERT_EQ(::chmod(passwordFile.c_str(), c.passwordMode), 0);
    }
    // Stands in for the process environment: it answers for the password's variable alone, and
    // with nullptr when the case sets none.
    const TelemetrySettings read = LoadTelemetrySettings(path, "dilna-pc", [&](const char* name) {
        return std::string(name) == kPasswordVariable ? c.environment : nullptr;
    });
    const TelemetrySettings& e = c.expected;
    EXPECT_EQ(read.enabled, e.enabled);
    EXPECT_EQ(read.host, e.host);
    EXPECT_EQ(read.port, e.port);
    EXPECT_EQ(read.topic, e.topic);
    // With telemetry off no machine name is filled in, although a host name was passed.
    EXPECT_EQ(read.machine, e.enabled ? e.machine : "");
    EXPECT_EQ(read.tls, e.tls);
    EXPECT_EQ(read.caFile, e.caFile);
    EXPECT_EQ(read.user, e.user);
    EXPECT_EQ(read.password, e.password);
    const std::string problem = Replaced(e.problem, passwordFile);
    EXPECT_EQ(read.problem.substr(0, problem.size()), problem) << read.problem;
    // An empty beginning matches any text, so the check above would let an unexpected problem
    // through; this one catches it. The notice is checked in the same two steps.
    EXPECT_EQ(read.problem.empty(), problem.empty()) << read.problem;
    EXPECT_EQ(read.passwordInClear, e.passwordInClear);
    EXPECT_EQ(read.notice.substr(0, e.notice.size()), e.notice) << read.notice;
    EXPECT_EQ(read.notice.empty(), e.notice.empty()) << read.notice;
    // The password never shows in what the operator reads.
    EXPECT_EQ(read.problem.find("ze souboru"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, MqttSettings, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return info.param.name; });

// The program never writes [MQTT]; its own saves of Setup.ini leave the section as it was, the
// keys it does not know included, byte for byte.
TEST(MqttSection, SurvivesTheProgramsSaves) {
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    // Holds what a rewrite could easily lose: a comment, a line ending in a bare line feed among
    // CRLF ones, a key that the program does not know, and a blank line at the end.
    const std::string section =
        "[MQTT]\r\nServer=broker.dilna\r\n; komentar\r\nTema=zavod\nStroj=linka 3\r\n"
        "HesloSoubor=/home/op/.heslo\r\nBudouci=klic\r\n\r\n";
    // The section stands between two others that the program saves, so both saves have to write
    // around it.
    WriteBytes(path, "[Serial]\r\nCom=COM1\r\n" + section + "[Nastaveni]\r\nInterval=300\r\n");

    PortSettings port = LoadPortSettings(path);
    testing::FakeWindow window;
    LoadWindowSettings(window, path);
    port.name = "COM4";
    window.jobFileName = "/home/op/kabel.txt";
    window.tickInterval = 500;
    // The two saves go to the same file one after the other, so the second also works on what the
    // first left behind.
    SavePortSettings(port, path);
    SaveWindowSettings(window, path);

    const std::string after = testing::ReadBytes(path);
    // Looks for the section as one unbroken piece, so a changed byte, a moved key or a line put in
    // between fails.
    EXPECT_NE(after.find(section), std::string::npos) << after;
    // Shows that a save really reached the file; without this, a save that wrote nothing would
    // pass as well.
    EXPECT_NE(after.find("Interval=500"), std::string::npos) << after;
    EXPECT_EQ(LoadTelemetrySettings(path, "pc", [](const char*) { return nullptr; }).topic,
              "zavod");
}

}  // namespace
}  // namespace tarkelo

namespace tarkelo {
namespace {

// An environment with nothing set, so that a password could come from nowhere but the file.
const char* NoVariable(const char*) {
    return nullptr;
}

class PlantedPasswordFile : public ::testing::TestWithParam<testing::PlantCase> {};

// Root's own Setup.ini names a password file in a folder shared with another user, who planted
// their file or their link to root's password there: no password is read, not even a colleague's.
TEST_P(PlantedPasswordFile, GivesNoPassword) {
    const testing::PlantCase& c = GetParam();
    // Handing a file to another user takes root's rights, so for anyone else the case is skipped
    // rather than failed.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    testing::PlantedScene scene(c.folder);
    const std::string password = scene.PlantAs("heslo", c.plant, "cizi heslo\n");
    if (c.plant == testing::Plant::File) {  // private to its owner: only the owner tells it apart
        // Done for a planted file only: chmod follows links, so on a planted link it would change
        // the file that the link leads to.
        ASSERT_EQ(::chmod(password.c_str(), 0600), 0);
    }
    TempDir own;
    // The settings lie in a folder of their own, apart from the shared one, so that the refusal
    // comes from the password file and not from Setup.ini.
    const std::string settings = own.File("Setup.ini");
    WriteBytes(settings, "[MQTT]\r\nServer=broker.dilna\r\nHesloSoubor=" + password + "\r\n");

    const TelemetrySettings read = LoadTelemetrySettings(settings, "pc", NoVariable);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.password, "");
    // Searching backwards from position 0 finds the text only at the very start. The compared part
    // ends with the path, so the reason that follows it is left open.
    EXPECT_EQ(read.problem.rfind("MQTT: soubor s heslem " + password, 0), 0u) << read.problem;
    EXPECT_TRUE(scene.VictimUntouched());
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedPasswordFile, ::testing::ValuesIn(testing::kPlantCases),
                         [](const auto& info) { return info.param.name; });

// Another user's Setup.ini (or the operator's own that others may change) names their broker and
// the operator's private password file: the password is not read, so it never reaches that
// broker. Another user's file in a public folder is not even read as settings.
TEST(MqttPassword, IsReadOnlyFromTheUsersOwnSettings) {
    struct Case {
        const char* name;
        // Without a folder the test writes the file itself, in a scene of the Group kind, and then
        // opens it to the group.
        std::optional<testing::Folder> planted;  // none: root's own file, group-writable
        const char* problem;                     // its beginning; empty: no problem either
    };
    const Case cases[] = {
        {"StrangersSettingsInPublicFolder", testing::Folder::Public, ""},
        {"ColleaguesSettingsInGroupFolder", testing::Folder::Group, "MQTT: soubor nastaveni "},
        {"OwnSettingsTheGroupMayChange", std::nullopt, "MQTT: soubor nastaveni "},
    };
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    for (const Case& c : cases) {
        // The cases share one test, so a failure needs the case's name added to its message.
        SCOPED_TRACE(c.name);
        // Built anew in each round, so nothing planted for one case is left for the next.
        testing::PlantedScene scene(c.planted.value_or(testing::Folder::Group));
        // The section names the victim's own file, so a loader that trusted these settings would
        // come back with a password.
        const std::string text =
            "[MQTT]\r\nServer=broker.cizi\r\nHesloSoubor=" + scene.Victim() + "\r\n";
        std::string settings = (scene.Shared() / "Setup.ini").string();
        if (c.planted) {
            settings = scene.PlantAs("Setup.ini", testing::Plant::File, text);
        } else {
            WriteBytes(settings, text);
            // Mode 0664 lets the group write: the owner is right, and the mode alone must be
            // enough to refuse the password.
            ASSERT_EQ(::chmod(settings.c_str(), 0664), 0);
        }
        const TelemetrySettings read = LoadTelemetrySettings(settings, "pc", NoVariable);
        EXPECT_EQ(read.password, "");
        EXPECT_EQ(read.problem.rfind(c.problem, 0), 0u) << read.problem;
        // Needed for the public folder, whose expected problem is empty: the check above would
        // accept any text there, while this one demands that nothing is said.
        EXPECT_EQ(read.problem.empty(), std::string(c.problem).empty()) << read.problem;
        EXPECT_TRUE(scene.VictimUntouched());
    }
}

}  // namespace
}  // namespace tarkelo
