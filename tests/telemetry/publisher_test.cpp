// The publisher on its own, against servers that are no broker, a real mosquitto and a name
// look-up that hangs: what it says is wrong, and that a close never waits for the look-up.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "broker.h"
#include "telemetry/mqtt_publisher.h"
#include "wait_for.h"

namespace tarkelo::testing {
namespace {

TelemetrySettings To(int port) {
    TelemetrySettings settings;
    settings.enabled = true;
    settings.host = "127.0.0.1";
    settings.port = port;
    settings.machine = "samotny";
    return settings;
}

// Waits until the publisher says something that begins with `expected`.
::testing::AssertionResult Says(const MqttPublisher& publisher, const std::string& expected) {
    if (WaitFor([&] { return publisher.Problem().rfind(expected, 0) == 0; }, 15000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "it says \"" << publisher.Problem() << "\"";
}

struct ServerCase {
    const char* name;
    // The server the publisher is led to (kept alive by the holder), and the settings for it.
    std::function<TelemetrySettings(std::shared_ptr<void>& holder, const TempDir& folder)> server;
    const char* says;  // the beginning, after "MQTT: "
};

void PrintTo(const ServerCase& c, std::ostream* os) {
    *os << c.name;
}

std::shared_ptr<Broker> Started(const TempDir& folder, Broker::Options options) {
    auto broker = std::make_shared<Broker>(folder, options);
    EXPECT_TRUE(broker->Start());
    return broker;
}

const ServerCase kServers[] = {
    {"AnotherServersAnswer",
     [](std::shared_ptr<void>& holder, const TempDir&) {
         auto server = std::make_shared<AnsweringListener>(kWebServerAnswer, false);
         holder = server;
         return To(server->Port());
     },
     "na 127.0.0.1:{port} je jiny server nez MQTT broker"},
    {"ClosedWithoutAnAnswer",
     [](std::shared_ptr<void>& holder, const TempDir&) {
         auto server = std::make_shared<AnsweringListener>("", true);
         holder = server;
         return To(server->Port());
     },
     "broker 127.0.0.1:{port} ukoncil spojeni bez odpovedi (ceka TLS?)"},
    {"PlainToATlsBroker",
     [](std::shared_ptr<void>& holder, const TempDir& folder) {
         auto broker = Started(folder, {.tls = true});
         holder = broker;
         return To(broker->Port());
     },
     "broker 127.0.0.1:{port} ukoncil spojeni bez odpovedi (ceka TLS?)"},
    {"NobodyListening", [](std::shared_ptr<void>&, const TempDir&) { return To(FreePort()); },
     "broker 127.0.0.1:{port} je nedostupny"},
    {"PasswordRefusedOverTls",
     [](std::shared_ptr<void>& holder, const TempDir& folder) {
         auto broker = Started(folder, {.password = true, .tls = true});
         holder = broker;
         TelemetrySettings settings = To(broker->Port());
         settings.tls = true;
         settings.caFile = Certificates().caFile;
         settings.user = Broker::kUser;
         settings.password = "spatne heslo";
         return settings;
     },
     "broker 127.0.0.1:{port} odmitl jmeno nebo heslo"},
};

class PublisherAgainst : public ::testing::TestWithParam<ServerCase> {};

TEST_P(PublisherAgainst, SaysWhatIsWrong) {
    const ServerCase& c = GetParam();
    TempDir folder;
    std::shared_ptr<void> holder;
    const TelemetrySettings settings = c.server(holder, folder);
    std::string says = std::string("MQTT: ") + c.says;
    says.replace(says.find("{port}"), 6, std::to_string(settings.port));
    const MqttPublisher publisher(settings);
    EXPECT_TRUE(Says(publisher, says));
    EXPECT_FALSE(publisher.Connected());
}

INSTANTIATE_TEST_SUITE_P(Servers, PublisherAgainst, ::testing::ValuesIn(kServers),
                         [](const auto& info) { return info.param.name; });

// A name look-up that returns only when the test lets it, or `bound` after the test began to
// close the publisher: the longest the close may be held up.
struct HangingLookUp {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool returned = false;
    bool released = false;
    std::optional<std::chrono::steady_clock::time_point> closeBegan;

    static constexpr std::chrono::milliseconds bound{500};

    NameLookUp Function(std::shared_ptr<HangingLookUp> self) {
        return [self](const std::string& host) -> Result<void> {
            std::unique_lock lock(self->mutex);
            self->entered = true;
            self->changed.notify_all();
            while (!self->released) {
                if (self->closeBegan) {
                    if (self->changed.wait_until(lock, *self->closeBegan + bound) ==
                        std::cv_status::timeout)
                        break;
                } else {
                    self->changed.wait(lock);
                }
            }
            self->returned = true;
            return Failure{"MQTT: adresu serveru " + host + " se nepodarilo zjistit (test)"};
        };
    }
    bool Entered() {
        std::lock_guard lock(mutex);
        return entered;
    }
    void Release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

TEST(PublisherNameLookUp, ThatHangsIsSaidWhileItHangsAndItsEndAfter) {
    auto lookUp = std::make_shared<HangingLookUp>();
    TelemetrySettings settings = To(1883);
    settings.host = "broker.dilna";
    const MqttPublisher publisher(settings, lookUp->Function(lookUp));
    ASSERT_TRUE(WaitFor([&] { return lookUp->Entered(); }));
    EXPECT_TRUE(Says(publisher, "MQTT: adresu serveru broker.dilna se nedari zjistit"));
    lookUp->Release();
    EXPECT_TRUE(Says(publisher, "MQTT: adresu serveru broker.dilna se nepodarilo zjistit (test)"));
}

TEST(PublisherNameLookUp, ThatHangsDoesNotHoldTheClose) {
    auto lookUp = std::make_shared<HangingLookUp>();
    TelemetrySettings settings = To(1883);
    settings.host = "broker.dilna";
    auto publisher = std::make_unique<MqttPublisher>(settings, lookUp->Function(lookUp));
    ASSERT_TRUE(WaitFor([&] { return lookUp->Entered(); }));
    {
        std::lock_guard lock(lookUp->mutex);
        lookUp->closeBegan = std::chrono::steady_clock::now();
        lookUp->changed.notify_all();
    }
    publisher.reset();
    // A close that waited for the worker would have waited for the look-up to return.
    bool returnedBeforeTheClose = false;
    {
        std::lock_guard lock(lookUp->mutex);
        returnedBeforeTheClose = lookUp->returned;
    }
    EXPECT_FALSE(returnedBeforeTheClose);
    lookUp->Release();
    // The worker left behind ends on its own once the look-up returns: the look-up, which it
    // holds, is let go.
    EXPECT_TRUE(WaitFor([&] { return lookUp.use_count() == 1; }));
}

}  // namespace
}  // namespace tarkelo::testing
