// The window and the program publishing to a real mosquitto, with the faults an operator meets:
// a wrong password, a wrong CA, a port that never answers, nobody listening, the broker restarted,
// the program killed.
#include "broker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <algorithm>
#include <csignal>
#include <map>
#include <string>

#include "simulator.h"
#include "wait_for.h"
#include "widgets/status_bar.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// A job of eight commands: at a tick of 20 ms it runs about a second, long enough for the status
// line (and so the state topic) to show it going.
const QByteArray kEightLines =
    "M1=1*\r\nM1=2*\r\nM1=3*\r\nM1=4*\r\nM1=5*\r\nM1=6*\r\nM1=7*\r\nM1=8*\r\n";
// A job that loops until "STOP": the run goes on while the test does its work.
const QByteArray kEndless = "LOOP\r\nM1=1*\r\nM2=2*\r\nENDL\r\n";

// Text that is not a JSON object gives an empty one, and lookups in it give "", 0 or false, so a
// bad payload fails a comparison and does not stop the test.
QJsonObject Json(const QString& payload) {
    return QJsonDocument::fromJson(payload.toUtf8()).object();
}

QString State(const QString& payload) {
    return Json(payload).value(QStringLiteral("state")).toString();
}

// Read anew at each call, because the label changes while WaitFor runs events.
std::string StatusText(SimulatedMachine& machine) {
    return Str(machine.form->StatusBar().StatusLabel()->PlainText());
}

// The window on the simulator again, now with `mqtt` in its Setup.ini.
::testing::AssertionResult OpenWithTelemetry(SimulatedMachine& machine, const QByteArray& job,
                                             const std::string& mqtt) {
    // Opened twice on purpose: the first opening leaves a Setup.ini to extend, and the window
    // shown again works with the [MQTT] lines in it.
    if (auto opened = machine.Open(job); !opened)
        return opened;
    QByteArray settings = machine.folder.Read(QStringLiteral("Setup.ini"));
    // The extra line break keeps the "[MQTT]" header on a line of its own, even if the file does
    // not end with one.
    machine.folder.Write(QStringLiteral("Setup.ini"),
                         settings + "\r\n" + QByteArray::fromStdString(mqtt));
    if (auto shown = machine.ShowAgain(); !shown)
        return shown;
    // The tests click "Start" right after this, so the serial port has to be connected by then.
    if (!WaitFor([&] { return machine.form->ComPort().Connected(); }, 10000))
        return ::testing::AssertionFailure() << "the port did not open";
    return ::testing::AssertionSuccess();
}

TEST(BrokerRun, TheWindowsStatesArriveInOrderOverTlsWithAPassword) {
    // Declared before the broker, which keeps a reference to machine.folder: locals are destroyed
    // in reverse order, so the folder outlives it.
    SimulatedMachine machine;
    Broker broker(machine.folder, {.password = true, .tls = true});
    ASSERT_TRUE(broker.Start());
    Subscriber subscriber(broker, "tarkelo/#");
    // Must come before the window opens. A subscriber that joined later would get only retained
    // messages and could not show the order of the first ones.
    ASSERT_TRUE(subscriber.Ready(broker));
    ASSERT_TRUE(OpenWithTelemetry(machine, kEightLines,
                                  broker.SettingsFor("okno", machine.folder.File("heslo"))));
    const QString status = QStringLiteral("tarkelo/okno/status");
    ASSERT_TRUE(subscriber.WaitFor(status, [](const QString& p) {
        return Json(p).value("link").toObject().value("open").toBool();
    })) << Str(subscriber.Lines());

    Click(machine.Button("Button4"));  // "Start"
    ASSERT_TRUE(WaitFor([&] { return machine.Finished(); }, 20000));
    // A wait of its own: the window finishes first, and the state still has to travel through the
    // broker and mosquitto_sub.
    ASSERT_TRUE(subscriber.WaitFor(status, [](const QString& p) { return State(p) == "Hotovo"; }))
        << Str(subscriber.Lines());

    // "true" on the online topic before the first state; the states in the order they came, the
    // running lines only forward, the piece of the finished run counted.
    const QStringList lines = subscriber.Lines();
    const qsizetype online = lines.indexOf(QStringLiteral("tarkelo/okno/online true"));
    const auto isStatus = [](const QString& line) {
        return line.startsWith("tarkelo/okno/status ");
    };
    // Equals lines.size() when there is no status line at all.
    const qsizetype firstStatus =
        std::find_if(lines.begin(), lines.end(), isStatus) - lines.begin();
    // Comes before the comparison because indexOf() gives -1 for a missing line, and -1 would
    // count as earlier than any status.
    ASSERT_GE(online, 0) << Str(lines);
    EXPECT_LT(online, firstStatus) << Str(lines);
    QStringList states;
    int lastLine = 0;
    for (const QString& payload : subscriber.Payloads(status)) {
        const QJsonObject o = Json(payload);
        // Repeats in a row count once: Stoji, Bezi, Bezi, Hotovo becomes three entries. A return
        // to an earlier state would still add one and fail the comparison below.
        if (states.isEmpty() || states.back() != o.value("state").toString())
            states.append(o.value("state").toString());
        EXPECT_EQ(o.value("machine").toString(), "okno");
        if (o.value("state").toString() == "Bezi") {
            EXPECT_EQ(o.value("job").toString(), "job.txt");
            // Equal is allowed, since several messages may report the same line; only a step back
            // fails.
            EXPECT_GE(o.value("line").toInt(), lastLine) << Str(payload);
            EXPECT_EQ(o.value("lines").toInt(), 8);
            lastLine = o.value("line").toInt();
        }
    }
    EXPECT_EQ(states, (QStringList{"Stoji", "Bezi", "Hotovo"})) << Str(subscriber.Lines());
    const QJsonObject last = Json(subscriber.Payloads(status).back());
    EXPECT_EQ(last.value("pieces").toInt(), 1) << Str(subscriber.Payloads(status).back());
    // The status line has an MQTT field only when there is something to report, so a working
    // connection leaves no trace of it.
    EXPECT_EQ(StatusText(machine).find("MQTT"), std::string::npos) << StatusText(machine);
}

// A fault of the broker's side: what the status line says, and the run going on all the same.
// Ports of servers that are no broker.
struct FaultPorts {
    int silent;     // accepts and never answers
    int answering;  // answers as a web server does
};

struct FaultCase {
    const char* name;
    Broker::Options broker;
    // Changes the [MQTT] lines that would be right for the broker (the password file is
    // machine.folder's "heslo").
    std::function<std::string(std::string mqtt, const SimulatedMachine&, const FaultPorts&)>
        settings;
    const char* notice;  // how the status line's MQTT field begins
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages;
// without it, it would print the bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// The line break before the key and the "=" after it make the match exact: "TLS" does not hit
// "BezTLS=1". For "Port" with value 7 in "...\r\nPort=40001\r\n...", the 10 characters from at + 2
// up to the next line break become "Port=7". The key must be present, and not on the first line.
std::string ReplacedLine(std::string text, const std::string& key, const std::string& value) {
    const std::size_t at = text.find("\r\n" + key + "=");
    const std::size_t end = text.find("\r\n", at + 2);
    return text.replace(at + 2, end - at - 2, key + "=" + value);
}

// Each settings function runs after SettingsFor() has written the right lines and password file,
// and before the window reads them, so it can spoil either one. A new case also needs an entry in
// kWhatIsWrong.
const FaultCase kFaults[] = {
    {"WrongPassword",
     {.password = true},
     [](std::string mqtt, const SimulatedMachine& m, const FaultPorts&) {
         // The broker's own password file was made in its constructor and keeps the right
         // password, so only the program's side is wrong.
         WriteBytes(m.folder.File("heslo"), "spatne heslo\n");
         return mqtt;
     },
     "MQTT: broker 127.0.0.1:"},  // "... odmitl jmeno nebo heslo", checked below
    {"WrongCa",
     {.tls = true},
     [](std::string mqtt, const SimulatedMachine&, const FaultPorts&) {
         // A valid CA file, but of the CA that did not sign the server's certificate: the file
         // loads, and it is the check of the broker that fails.
         return ReplacedLine(mqtt, "CA", Certificates().otherCaFile);
     },
     "MQTT: TLS s brokerem 127.0.0.1:"},
    {"PortThatNeverAnswers",
     {},
     [](std::string mqtt, const SimulatedMachine&, const FaultPorts& ports) {
         // The kernel completes the connection, so the program gets past connecting and then waits
         // for a reply that never comes.
         return ReplacedLine(mqtt, "Port", std::to_string(ports.silent));
     },
     "MQTT: broker 127.0.0.1:"},
    {"NobodyListening",
     {},
     [](std::string mqtt, const SimulatedMachine&, const FaultPorts&) {
         // FreePort() does not repeat a port within the process, so this cannot be one of the
         // running broker's.
         return ReplacedLine(mqtt, "Port", std::to_string(FreePort()));
     },
     "MQTT: broker 127.0.0.1:"},
    {"PasswordFileOthersMayRead",
     {.password = true},
     [](std::string mqtt, const SimulatedMachine& m, const FaultPorts&) {
         ::chmod(m.folder.File("heslo").c_str(), 0644);
         // The password in the file is still right, so the notice can only come from the file's
         // mode.
         return mqtt;
     },
     "MQTT: soubor s heslem "},
    {"PasswordFileTooLarge",
     {.password = true},
     [](std::string mqtt, const SimulatedMachine& m, const FaultPorts&) {
         // The first line is the right password, and 8 MiB follow it. A reader that took just that
         // line would log in, and the expected notice would not appear.
         WriteBytes(m.folder.File("heslo"),
                    std::string(Broker::kPassword) + "\n" + std::string(8 * 1024 * 1024, 'x'));
         return mqtt;
     },
     "MQTT: soubor s heslem "},
    {"PasswordWithoutTls",
     {.password = true},
     [](std::string mqtt, const SimulatedMachine&, const FaultPorts&) {
         // Takes back the permission that SettingsFor() gives to a password without TLS.
         return ReplacedLine(mqtt, "BezTLS", "0");
     },
     "MQTT: heslo by k brokeru slo bez sifrovani"},
    {"TopicOfWildcards",
     {},
     [](std::string mqtt, const SimulatedMachine&, const FaultPorts&) {
         // The lines go to the end of Setup.ini, so one more at the end still belongs to [MQTT].
         return mqtt + "Tema=#/+/x\r\n";
     },
     "MQTT: Tema=#/+/x v Setup.ini"},
    {"AnotherServersPort",
     {},
     [](std::string mqtt, const SimulatedMachine&, const FaultPorts& ports) {
         // The answering server holds its connections open, so the notice has to come from the
         // bytes it sent and not from a lost connection.
         return ReplacedLine(mqtt, "Port", std::to_string(ports.answering));
     },
     "MQTT: na 127.0.0.1:"},
};

// The rest of each notice: what is wrong.
const std::map<std::string, std::string> kWhatIsWrong = {
    {"WrongPassword", "odmitl jmeno nebo heslo"},
    {"WrongCa", "selhalo (zkontrolujte CA)"},
    {"PortThatNeverAnswers", "neodpovida"},
    {"NobodyListening", "je nedostupny"},
    {"PasswordFileOthersMayRead", "smi cist jen jeho vlastnik (chmod 600), heslo nepouzito"},
    {"PasswordFileTooLarge", "je delsi nez 4096 bajtu, heslo nepouzito"},
    {"PasswordWithoutTls", "nepripojeno (TLS=1, nebo BezTLS=1 v Setup.ini)"},
    {"TopicOfWildcards", "znaky # a + v tematu byt nesmi"},
    {"AnotherServersPort", "je jiny server nez MQTT broker"},
};

class BrokerFault : public ::testing::TestWithParam<FaultCase> {};

// The run is the real subject: whatever the fault, the job must finish with its eight commands
// sent, while the notice names the cause.
TEST_P(BrokerFault, IsNamedInTheStatusLineAndTheRunGoesOn) {
    const FaultCase& c = GetParam();
    SimulatedMachine machine;
    Broker broker(machine.folder, c.broker);
    // Started in each case, even where the settings lead to another port, so that only the changed
    // setting differs from a working setup.
    ASSERT_TRUE(broker.Start());
    const SilentListener silent;
    const AnsweringListener answering(kWebServerAnswer, false);
    const std::string mqtt = c.settings(broker.SettingsFor("porucha", machine.folder.File("heslo")),
                                        machine, {silent.Port(), answering.Port()});
    ASSERT_TRUE(OpenWithTelemetry(machine, kEightLines, mqtt));

    Click(machine.Button("Button4"));  // "Start"
    // at() throws for a name without an entry, so a case that lacks its text fails and is not
    // passed over.
    const std::string expected = kWhatIsWrong.at(c.name);
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::string text = StatusText(machine);
            const std::size_t at = text.find(c.notice);
            return at != std::string::npos && text.find(expected, at) != std::string::npos;
        },
        15000))
        << StatusText(machine);
    EXPECT_TRUE(WaitFor([&] { return machine.Finished(); }, 20000)) << StatusText(machine);
    // The password, right or wrong, is never shown.
    for (const char* password : {Broker::kPassword, "spatne heslo"})
        EXPECT_EQ(StatusText(machine).find(password), std::string::npos) << StatusText(machine);
    // Exactly eight: a command lost or sent twice because of the fault would change the count.
    EXPECT_EQ(machine.Commands().size(), 8) << Str(machine.Commands());
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Faults, BrokerFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return info.param.name; });

TEST(BrokerRun, APasswordGoesWithoutTlsWhenAllowedAndTheLineSaysSo) {
    SimulatedMachine machine;
    Broker broker(machine.folder, {.password = true});
    ASSERT_TRUE(broker.Start());
    Subscriber subscriber(broker, "tarkelo/#");
    ASSERT_TRUE(subscriber.Ready(broker));
    const std::string mqtt = broker.SettingsFor("bez-tls", machine.folder.File("heslo"));
    // Checks the premise: without this line the program would refuse to send the password, and the
    // waits below would fail for another reason.
    ASSERT_NE(mqtt.find("BezTLS=1"), std::string::npos) << mqtt;
    ASSERT_TRUE(OpenWithTelemetry(machine, kEightLines, mqtt));
    // This listener refuses anonymous clients, so a message that comes through it shows that the
    // login was accepted.
    EXPECT_TRUE(subscriber.WaitFor(QStringLiteral("tarkelo/bez-tls/online"), [](const QString& p) {
        return p == "true";
    })) << Str(subscriber.Lines());
    // Here the notice is a warning beside a working connection, not a fault.
    EXPECT_TRUE(WaitFor(
        [&] {
            return StatusText(machine).find("MQTT: heslo se posila bez sifrovani") !=
                   std::string::npos;
        },
        5000))
        << StatusText(machine);
    EXPECT_EQ(StatusText(machine).find(Broker::kPassword), std::string::npos)
        << StatusText(machine);
}

TEST(BrokerRun, ABrokerRestartedMidRunGetsTheStateAgain) {
    SimulatedMachine machine;
    Broker broker(machine.folder, {});
    ASSERT_TRUE(broker.Start());
    // The broker asks for no password, so the name of the password file stays empty.
    ASSERT_TRUE(OpenWithTelemetry(machine, kEndless, broker.SettingsFor("restart", {})));
    Click(machine.Button("Button4"));  // "Start"
    const QString status = QStringLiteral("tarkelo/restart/status");
    {
        // In a block of its own, so that this subscriber is gone before its broker stops. Ready()
        // is not needed, as a single "Bezi" is enough and the order does not matter.
        Subscriber before(broker, "tarkelo/#");
        ASSERT_TRUE(before.WaitFor(status, [](const QString& p) { return State(p) == "Bezi"; }));
    }

    // The program must notice the loss by itself, while its ticks go on without the broker.
    broker.Stop();
    EXPECT_TRUE(WaitFor(
        [&] {
            return StatusText(machine).find("MQTT: spojeni s brokerem 127.0.0.1:") !=
                   std::string::npos;
        },
        10000))
        << StatusText(machine);
    EXPECT_TRUE(machine.TicksGoOn());

    // Without persistence the restarted broker knows nothing: what it gets is sent anew.
    ASSERT_TRUE(broker.Start());
    // A new subscriber starts with an empty list, so the "Bezi" it finds came from the restarted
    // broker. The earlier one would have matched on its old lines.
    Subscriber after(broker, "tarkelo/#");
    EXPECT_TRUE(after.WaitFor(status, [](const QString& p) { return State(p) == "Bezi"; }))
        << Str(after.Lines());
    EXPECT_TRUE(after.WaitFor(QStringLiteral("tarkelo/restart/online"),
                              [](const QString& p) { return p == "true"; }));
    // The notice of the lost connection has to go away once the broker is back.
    EXPECT_TRUE(
        WaitFor([&] { return StatusText(machine).find("MQTT") == std::string::npos; }, 5000))
        << StatusText(machine);
    // The job loops until it is stopped, so being finished here would mean that the loss of the
    // broker had ended the run.
    EXPECT_FALSE(machine.Finished());
    Click(machine.Button("Button7"));  // "STOP"
    EXPECT_TRUE(after.WaitFor(status, [](const QString& p) { return State(p) == "Stoji"; }));
}

// The program itself, on a simulator of its own, with its own settings file.
class Program {
  public:
    // The simulator starts first because its port name goes into the settings file. These are
    // EXPECTs because GoogleTest's ASSERT macros cannot be used in a constructor.
    Program(const Broker& broker, const std::string& machine) {
        simulator_ = std::make_unique<Simulator>(folder_.File("link"));
        EXPECT_TRUE(simulator_->Start());
        const std::string settings = folder_.File("Setup.ini");
        WriteBytes(settings, "[Serial]\r\nCom=" + simulator_->PortName() +
                                 "\r\n[Nastaveni]\r\nInterval=20\r\n" +
                                 broker.SettingsFor(machine, folder_.File("heslo")));
        // A HOME in the temporary folder keeps the program away from the user's own files, and the
        // offscreen platform lets it run without a display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder_.Path(QString()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(environment);
        // What the program writes to standard error appears in the test's own output.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(TARKELO_PROGRAM),
                       {QStringLiteral("--settings"), QString::fromStdString(settings)});
        EXPECT_TRUE(process_.waitForStarted(10000));
    }
    // Waits after the kill, so that the process is gone before the simulator and the folder it
    // uses are destroyed.
    ~Program() {
        process_.kill();
        process_.waitForFinished(10000);
    }
    // Only for a running process: processId() is 0 otherwise, and kill() with 0 signals the
    // caller's whole process group.
    void Signal(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }
    // Ask once, right after the signal: waitForFinished() also returns false for a process already
    // known to have ended. A program ended by the signal itself counts as a crash exit, so true
    // means that it handled the signal and left with code 0.
    bool EndedCleanly() {
        return process_.waitForFinished(10000) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }

  private:
    // Destroyed from the bottom up: the process first, then the simulator it talks to, then the
    // folder with their files.
    TempDir folder_;
    std::unique_ptr<Simulator> simulator_;
    QProcess process_;
};

TEST(BrokerPrograms, TwoMachinesShowUpUnderTheirNamesAndLeaveOffline) {
    TempDir brokerFolder;
    Broker broker(brokerFolder, {.password = true});
    ASSERT_TRUE(broker.Start());
    // Each + stands for exactly one level, so this takes in "tarkelo/stroj-a/status" and
    // "tarkelo/stroj-a/online" but nothing deeper.
    Subscriber subscriber(broker, "tarkelo/+/+");
    ASSERT_TRUE(subscriber.Ready(broker));
    Program first(broker, "stroj-a");
    Program second(broker, "stroj-b");
    for (const char* machine : {"stroj-a", "stroj-b"}) {
        // Live: the port open and the controller's replies coming.
        EXPECT_TRUE(subscriber.WaitFor(
            QStringLiteral("tarkelo/%1/status").arg(machine),
            [&](const QString& p) {
                // The default of -1 keeps a missing reply_age_s from passing as 0, the age of a
                // reply that has just come.
                const QJsonObject o = Json(p);
                return o.value("machine").toString() == machine &&
                       o.value("link").toObject().value("open").toBool() &&
                       o.value("link").toObject().value("reply_age_s").toInt(-1) == 0;
            }))
            << machine << ": " << Str(subscriber.Lines());
    }

    // Killed: the broker sends the last will. Closed: the program says so itself.
    first.Signal(SIGKILL);
    // SIGKILL cannot be caught, so the program has no chance to send this itself.
    EXPECT_TRUE(subscriber.WaitFor(QStringLiteral("tarkelo/stroj-a/online"), [](const QString& p) {
        return p == "false";
    })) << Str(subscriber.Lines());
    // Checked before the second program gets its signal: the end of one machine must not mark the
    // other as offline.
    EXPECT_FALSE(subscriber.Payloads(QStringLiteral("tarkelo/stroj-b/online")).contains("false"));
    second.Signal(SIGTERM);
    // The clean exit is checked as well, because a crash would also bring "false" by way of the
    // last will.
    EXPECT_TRUE(second.EndedCleanly());
    EXPECT_TRUE(subscriber.WaitFor(QStringLiteral("tarkelo/stroj-b/online"), [](const QString& p) {
        return p == "false";
    })) << Str(subscriber.Lines());
}

}  // namespace
}  // namespace tarkelo::testing
