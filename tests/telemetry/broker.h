#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "temp_dir.h"

namespace tarkelo::testing {

// A free TCP port on 127.0.0.1 (bound once, then let go).
int FreePort();

// The test's own certificates, made once per test program with openssl: a CA, a certificate for
// 127.0.0.1 it signed, and another CA that signed nothing of the broker's.
struct TestCertificates {
    std::string caFile;
    std::string otherCaFile;
    std::string certFile;
    std::string keyFile;
};
const TestCertificates& Certificates();

// A real mosquitto on 127.0.0.1 with a configuration written by the test. The program's listener
// is on Port() (with a password file and TLS when asked); the test's subscribers use a plain,
// anonymous listener on SubscriberPort(). Both ports stay the same across Stop() and Start().
class Broker {
  public:
    struct Options {
        bool password = false;  // user kUser, password kPassword
        bool tls = false;       // the certificate of Certificates()
    };
    static constexpr const char* kUser = "tarkelo";
    static constexpr const char* kPassword = "spravne heslo";

    Broker(const TempDir& folder, Options options);
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    // Starts it and waits until both listeners take connections.
    ::testing::AssertionResult Start();
    // SIGTERM, and waits for the end.
    void Stop();

    int Port() const { return port_; }
    int SubscriberPort() const { return subscriberPort_; }
    // The [MQTT] lines that lead a program to this broker as machine `machine`, the password in
    // a file of `passwordFile` (made with mode 0600) when the broker asks for one, and BezTLS=1
    // when that password goes without TLS.
    std::string SettingsFor(const std::string& machine, const std::string& passwordFile) const;

  private:
    const TempDir& folder_;
    Options options_;
    int port_;
    int subscriberPort_;
    std::unique_ptr<QProcess> process_;
};

// mosquitto_sub -v on the broker's subscriber listener: every message as "topic payload".
class Subscriber {
  public:
    Subscriber(const Broker& broker, const std::string& topic);
    ~Subscriber();
    // Waits until it is subscribed: a retained message of the test's own has reached it.
    ::testing::AssertionResult Ready(const Broker& broker);
    // The messages so far on `topic` (exactly, or any when empty), payloads only, in order.
    QStringList Payloads(const QString& topic = {});
    // Every "topic payload" line so far.
    QStringList Lines();
    // Waits until a message on `topic` satisfies `condition` (run on its payload).
    bool WaitFor(const QString& topic, const std::function<bool(const QString&)>& condition,
                 int timeoutMs = 10000);

  private:
    QProcess process_;
    QStringList lines_;
    QByteArray partial_;
};

// Whether a TCP connection to 127.0.0.1:port is taken.
bool Listening(int port);

// A port on 127.0.0.1 that takes connections (the kernel completes them) and never reads a byte:
// a broker that hangs.
class SilentListener {
  public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int Port() const { return port_; }
    int Descriptor() const { return fd_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// A web server's answer to bytes it does not understand, longer than the packet its first bytes
// would announce to an MQTT client.
inline constexpr const char* kWebServerAnswer =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: 48\r\n"
    "Connection: close\r\n\r\n<html><body>400 Bad Request</body></html>\r\n";

// A port on 127.0.0.1 of a server that is no broker: each connection it takes gets `answer` at
// once, whatever the client sent, and is then closed (`thenClose`) or held open.
class AnsweringListener {
  public:
    AnsweringListener(std::string answer, bool thenClose);
    ~AnsweringListener();
    AnsweringListener(const AnsweringListener&) = delete;
    AnsweringListener& operator=(const AnsweringListener&) = delete;
    int Port() const { return listener_.Port(); }

  private:
    SilentListener listener_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tarkelo::testing
