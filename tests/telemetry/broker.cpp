/*
 * Runs the servers that the telemetry tests talk to on the loopback address: a real mosquitto,
 * listeners that stay silent or give a fixed answer, and a subscriber that records what the broker
 * passes on. Broker's constructor takes two ports and writes the configuration; Start() launches
 * the process on that file and polls until both ports accept connections. SettingsFor() turns the
 * same ports and options into settings lines for the program under test. Subscriber collects the
 * text of mosquitto_sub into a growing list, and its waiting methods search that whole list again
 * at each look.
 */
#include "broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <set>
#include <vector>

#include "run_command.h"
#include "wait_for.h"

namespace tarkelo::testing {
namespace {

// Lies outside "tarkelo/", so a subscription such as "tarkelo/#" does not cover it and it needs a
// -t of its own. Its message does appear in Lines(), as "tarkelo-test/ready 1".
constexpr const char* kReadyTopic = "tarkelo-test/ready";

// Binds without listening; port 0 lets the kernel choose a free one. The caller owns the
// descriptor and closes it.
int BoundSocket(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// For one shell argument: the space in kPassword would otherwise split it in two. The text itself
// must contain no single quote.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

}  // namespace

int FreePort() {
    // The system may hand out a port again as soon as its listener is closed, and a broker asks
    // for two in a row: a port this process had before is not given twice, or both of the
    // broker's listeners would ask for one port and it would not start.
    static std::set<int> given;
    // insert() reports false for a number already given. If the kernel offers 40001, 40001 and
    // 40002 in turn, the first call returns 40001, and the second refuses the repeat and returns
    // 40002. The listener closes on return, which frees the port for the caller's server.
    for (;;) {
        const SilentListener listener;  // bound and listening, so no other test takes it meanwhile
        if (given.insert(listener.Port()).second)
            return listener.Port();
    }
}

// The kernel completes the connection, so true proves a listening socket, not that the server
// behind it answers. The server sees a connection that closes at once.
bool Listening(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Port 0 leaves the choice to the kernel, so getsockname() has to read the number back before
// Port() can tell it.
SilentListener::SilentListener() : fd_(BoundSocket(0)) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Nothing in this class accepts, so completed connections wait in this queue.
    // AnsweringListener takes its own from there.
    EXPECT_EQ(::listen(fd_, 8), 0);
}

SilentListener::~SilentListener() {
    ::close(fd_);
}

// The thread uses listener_ and stop_ from its first step. Both are declared before thread_, so
// they exist before it starts; keep that order in the class.
AnsweringListener::AnsweringListener(std::string answer, bool thenClose)
    : thread_([this, answer = std::move(answer), thenClose] {
          // Connections kept open until the thread ends, so that the client gets the answer but no
          // end of stream after it.
          std::vector<int> held;
          while (!stop_) {
              // Waiting at most 20 ms lets the loop look at stop_ again even when no client comes;
              // a plain blocking accept would leave the destructor stuck in join().
              pollfd waiting{listener_.Descriptor(), POLLIN, 0};
              if (::poll(&waiting, 1, 20) != 1)
                  continue;
              const int fd = ::accept4(listener_.Descriptor(), nullptr, nullptr, SOCK_CLOEXEC);
              if (fd < 0)
                  continue;
              // Small enough for the socket's buffer: never blocks.
              [[maybe_unused]] const ssize_t sent = ::send(fd, answer.data(), answer.size(), 0);
              if (thenClose)
                  ::close(fd);
              else
                  held.push_back(fd);
          }
          for (const int fd : held) ::close(fd);
      }) {}

// The flag must be set before join(), or the loop would not end. A std::thread destroyed while
// still joinable terminates the program.
AnsweringListener::~AnsweringListener() {
    stop_ = true;
    thread_.join();
}

// Both statics are made at the first call. The folder is declared first, so it is destroyed after
// the paths that point into it.
const TestCertificates& Certificates() {
    static TempDir folder;
    static const TestCertificates made = [] {
        TestCertificates c;
        const std::string dir = folder.Path().string();
        c.caFile = dir + "/ca.pem";
        c.otherCaFile = dir + "/jina-ca.pem";
        c.certFile = dir + "/server.pem";
        c.keyFile = dir + "/server.key";
        // Elliptic-curve keys: made in milliseconds where RSA keys take a good part of a second.
        const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string commands =
            "cd " + Quoted(dir) + " && openssl req -x509" + key +
            " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Tarkelo test CA' && openssl req -x509" +
            key +
            " -keyout jina-ca.key -out jina-ca.pem -days 2 -subj '/CN=Tarkelo jina CA' && openssl "
            "req" +
            key +
            " -keyout server.key -out server.csr -subj '/CN=127.0.0.1' && printf "
            "'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > san.txt && openssl x509 -req -in "
            "server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile "
            "san.txt && chmod a+r *";
        const CommandResult result = RunCommand(commands);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        // The folder is the test user's; a broker started as another user still reads it.
        std::filesystem::permissions(
            folder.Path(),
            std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
            std::filesystem::perm_options::add);
        return c;
    }();
    return made;
}

// Only writes files; no broker runs before Start(). The folder is kept by reference and must
// outlive this object.
Broker::Broker(const TempDir& folder, Options options)
    : folder_(folder), options_(options), port_(FreePort()), subscriberPort_(FreePort()) {
    // With per_listener_settings, access rules belong to the listener line above them, so the
    // order of the lines below matters. Without persistence, a restart forgets retained messages.
    std::string config = "per_listener_settings true\npersistence false\n";
    if (::geteuid() == 0)
        config += "user root\n";  // else it would turn into the user "mosquitto"
    config += "listener " + std::to_string(subscriberPort_) + " 127.0.0.1\nallow_anonymous true\n";
    config += "listener " + std::to_string(port_) + " 127.0.0.1\n";
    // From here on the lines belong to the program's listener, the last one named. The
    // subscribers' listener stays anonymous and without TLS.
    if (options_.password) {
        const std::string passwords = folder_.File("broker-passwords");
        const CommandResult made = RunCommand("mosquitto_passwd -c -b " + Quoted(passwords) + " " +
                                              kUser + " " + Quoted(kPassword));
        EXPECT_EQ(made.exitCode, 0) << made.output;
        ::chmod(passwords.c_str(), 0600);
        config += "allow_anonymous false\npassword_file " + passwords + "\n";
    } else {
        config += "allow_anonymous true\n";
    }
    if (options_.tls) {
        const TestCertificates& c = Certificates();
        config +=
            "cafile " + c.caFile + "\ncertfile " + c.certFile + "\nkeyfile " + c.keyFile + "\n";
    }
    WriteBytes(folder_.File("mosquitto.conf"), config);
}

Broker::~Broker() {
    Stop();
}

::testing::AssertionResult Broker::Start() {
    // A new process object for each start, on the unchanged configuration file. The log is opened
    // for appending, so a restart keeps the output of the run before.
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(QString::fromStdString(folder_.File("mosquitto.log")),
                                    QIODevice::Append);
    process_->start(QStringLiteral("/usr/sbin/mosquitto"),
                    {QStringLiteral("-c"), QString::fromStdString(folder_.File("mosquitto.conf"))});
    if (!process_->waitForStarted(5000))
        return ::testing::AssertionFailure() << "mosquitto did not start";
    // A mosquitto that exits at once, over a bad configuration for instance, is noticed only when
    // the 10 s are over; its log then goes into the failure message.
    if (!testing::WaitFor([&] { return Listening(port_) && Listening(subscriberPort_); }, 10000)) {
        return ::testing::AssertionFailure()
               << "mosquitto does not listen: " << ReadBytes(folder_.File("mosquitto.log"));
    }
    return ::testing::AssertionSuccess();
}

// Does nothing before the first Start() or after an earlier Stop(), which lets the destructor call
// it in any state.
void Broker::Stop() {
    if (!process_ || process_->state() == QProcess::NotRunning)
        return;
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

std::string Broker::SettingsFor(const std::string& machine, const std::string& passwordFile) const {
    std::string lines = "[MQTT]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(port_) +
                        "\r\nStroj=" + machine + "\r\n";
    if (options_.tls)
        lines += "TLS=1\r\nCA=" + Certificates().caFile + "\r\n";
    if (options_.password) {
        WriteBytes(passwordFile, std::string(kPassword) + "\n");
        ::chmod(passwordFile.c_str(), 0600);
        lines += "Uzivatel=" + std::string(kUser) + "\r\nHesloSoubor=" + passwordFile + "\r\n";
        // Without TLS the program sends a password only when told that it may.
        if (!options_.tls)
            lines += "BezTLS=1\r\n";
    }
    return lines;
}

// Returns before the subscription is in place; call Ready() when no message may be missed. The -v
// puts the topic in front of each payload, where Payloads() looks for it.
Subscriber::Subscriber(const Broker& broker, const std::string& topic) {
    process_.start(
        QStringLiteral("mosquitto_sub"),
        {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
         QString::number(broker.SubscriberPort()), QStringLiteral("-v"), QStringLiteral("-t"),
         QString::fromStdString(topic), QStringLiteral("-t"), QString::fromLatin1(kReadyTopic)});
}

Subscriber::~Subscriber() {
    process_.kill();
    process_.waitForFinished(5000);
}

::testing::AssertionResult Subscriber::Ready(const Broker& broker) {
    // Retained (-r), so it arrives whether the broker handles this message or the subscription
    // first.
    const CommandResult published =
        RunCommand("mosquitto_pub -h 127.0.0.1 -p " + std::to_string(broker.SubscriberPort()) +
                   " -r -t " + kReadyTopic + " -m 1");
    if (published.exitCode != 0)
        return ::testing::AssertionFailure() << "mosquitto_pub: " << published.output;
    if (!WaitFor(QString::fromLatin1(kReadyTopic), [](const QString&) { return true; }))
        return ::testing::AssertionFailure() << "the subscriber got nothing";
    return ::testing::AssertionSuccess();
}

// A line cut off by the pipe waits in partial_: "tarkelo/a/online tr" is added only once "ue" and
// the line end have come. Decoding whole lines also keeps a UTF-8 character from being split.
QStringList Subscriber::Lines() {
    partial_ += process_.readAllStandardOutput();
    for (qsizetype end = partial_.indexOf('\n'); end >= 0; end = partial_.indexOf('\n')) {
        lines_.append(QString::fromUtf8(partial_.left(end)));
        partial_.remove(0, end + 1);
    }
    return lines_;
}

// Cuts at the first space only, so spaces inside a JSON payload survive.
QStringList Subscriber::Payloads(const QString& topic) {
    QStringList payloads;
    for (const QString& line : Lines()) {
        const qsizetype space = line.indexOf(u' ');
        if (topic.isEmpty() || line.left(space) == topic)
            payloads.append(line.mid(space + 1));
    }
    return payloads;
}

// Looks at all payloads since the subscriber started, not just new ones: a state that came before
// the call satisfies it at once.
bool Subscriber::WaitFor(const QString& topic, const std::function<bool(const QString&)>& condition,
                         int timeoutMs) {
    // The qualified name is needed because the member WaitFor hides the free function. Its event
    // loop also keeps a window in the same test running.
    return testing::WaitFor(
        [&] {
            const QStringList payloads = Payloads(topic);
            return std::any_of(payloads.begin(), payloads.end(), condition);
        },
        timeoutMs);
}

}  // namespace tarkelo::testing
