#include "telemetry/mqtt_publisher.h"

#include <mosquitto.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "telemetry/publish_pacer.h"

namespace tarkelo {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               SteadyClock::now().time_since_epoch())
        .count();
}

// The broker pings at this interval when nothing else goes out; one that stops answering is
// taken as gone after one and a half of them.
constexpr int kKeepAliveSeconds = 5;
// A broker that has not accepted the connection this long after it was asked (a port that
// accepts and never answers, a TLS handshake that stalls) is given up and tried again later.
// Shorter than the keep-alive, after which the library drops such a connection itself with no
// word of why.
constexpr std::int64_t kConnectTimeoutMs = 4000;
// How long one turn of the worker waits for the network: the delay a new message may wait for
// the worker to see it.
constexpr int kLoopWaitMs = 50;
// A clean close waits this long for "false" to reach the broker and for the disconnection.
constexpr std::int64_t kCloseWaitMs = 1000;
// A name look-up still going after this long is said on the status line while it goes on: the
// system's resolver may take many seconds to give up on a name server that does not answer.
constexpr std::int64_t kLookUpNoticeMs = 3000;

const char* kOnline = "true";
const char* kOffline = "false";

struct MosquittoLibrary {
    MosquittoLibrary() { mosquitto_lib_init(); }
};

std::string NameNotFound(const std::string& host) {
    return "MQTT: server " + host + " nenalezen";
}

void InitLibraryOnce() {
    static MosquittoLibrary library;  // never cleaned up: a worker left behind may still use it
}

}  // namespace

Result<void> LookUpName(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (result == 0) {
        ::freeaddrinfo(found);
        return {};
    }
    if (result == EAI_NONAME || result == EAI_NODATA)
        return Failure{NameNotFound(host)};
    return Failure{"MQTT: adresu serveru " + host + " se nepodarilo zjistit (" +
                   ::gai_strerror(result) + ")"};
}

struct MqttPublisher::Shared {
    Shared(TelemetrySettings s, NameLookUp l)
        : settings(std::move(s)),
          lookUp(std::move(l)),
          statusTopic(settings.topic + "/" + settings.machine + "/status"),
          onlineTopic(settings.topic + "/" + settings.machine + "/online"),
          where(settings.host + ":" + std::to_string(settings.port)) {}

    // Between the caller and the worker; held only to swap values, never across a network call.
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::optional<std::string> handed;
    std::string problem;
    bool connected = false;
    bool stop = false;
    bool finished = false;
    // When the worker began the name look-up it is in now (and the connection's start, which may
    // look the name up again); none while it is in no look-up.
    std::optional<std::int64_t> lookUpStartedMs;

    // The worker's own.
    const TelemetrySettings settings;
    const NameLookUp lookUp;
    const std::string statusTopic;
    const std::string onlineTopic;
    const std::string where;  // host:port, for the texts
    enum class Phase { Idle, Connecting, Connected };
    Phase phase = Phase::Idle;
    std::int64_t connectStartedMs = 0;
    std::string failure;  // what the last callback found wrong, until the try ends
    int closeMid = -1;
    bool closePublished = false;
    PublishPacer pacer{kStatusGapMs};
    ReconnectBackoff backoff;

    void Run();
    void SetProblem(std::string text, bool isConnected);
    bool BeginLookUp();
    void EndLookUp();
    mosquitto* LookUpAndConnect();
    mosquitto* NewClient();
    bool Connect(mosquitto* client);
    std::string FailureOfLoop(int result) const;
    void Close(mosquitto* client);
};

// False when the publisher is being closed: no look-up is begun then.
bool MqttPublisher::Shared::BeginLookUp() {
    std::lock_guard lock(mutex);
    if (stop)
        return false;
    lookUpStartedMs = NowMs();
    return true;
}

void MqttPublisher::Shared::EndLookUp() {
    std::lock_guard lock(mutex);
    lookUpStartedMs.reset();
}

// A new client that has begun connecting, or none (and `failure` says why).
mosquitto* MqttPublisher::Shared::LookUpAndConnect() {
    mosquitto* client = nullptr;
    if (const Result<void> found = lookUp(settings.host); !found) {
        failure = found.error();
    } else {
        client = NewClient();
        if (client != nullptr && !Connect(client)) {
            mosquitto_destroy(client);
            client = nullptr;
        }
    }
    return client;
}

// What a failed turn of the network loop means.
std::string MqttPublisher::Shared::FailureOfLoop(int result) const {
    if (result == MOSQ_ERR_KEEPALIVE)
        return "MQTT: broker " + where + " neodpovida";
    if (result == MOSQ_ERR_TLS)
        return "MQTT: TLS s brokerem " + where + " selhalo (zkontrolujte CA)";
    if (phase == Phase::Connected)
        return "MQTT: spojeni s brokerem " + where + " preruseno";
    switch (result) {
        case MOSQ_ERR_PROTOCOL:
        case MOSQ_ERR_MALFORMED_PACKET:
        case MOSQ_ERR_MALFORMED_UTF8:
        case MOSQ_ERR_DUPLICATE_PROPERTY:
        case MOSQ_ERR_NOT_SUPPORTED:
        case MOSQ_ERR_OVERSIZE_PACKET:
            // Bytes came back before any answer to the connection, and they were no broker's:
            // another server's port.
            return "MQTT: na " + where + " je jiny server nez MQTT broker (odpoved nedava smysl)";
        case MOSQ_ERR_CONN_LOST:
            // Taken and closed with no answer: a broker that wants TLS closes so on a plain client.
            return "MQTT: broker " + where + " ukoncil spojeni bez odpovedi" +
                   (settings.tls ? "" : " (ceka TLS?)");
        default:
            return "MQTT: broker " + where + " je nedostupny";
    }
}

void MqttPublisher::Shared::SetProblem(std::string text, bool isConnected) {
    std::lock_guard lock(mutex);
    problem = std::move(text);
    connected = isConnected;
}

mosquitto* MqttPublisher::Shared::NewClient() {
    const std::string id = "tarkelo-" + settings.machine + "-" + std::to_string(::getpid());
    mosquitto* client = mosquitto_new(id.c_str(), true, this);
    if (client == nullptr)
        return nullptr;
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    if (!settings.user.empty()) {
        mosquitto_username_pw_set(client, settings.user.c_str(),
                                  settings.password.empty() ? nullptr : settings.password.c_str());
    }
    mosquitto_will_set(client, onlineTopic.c_str(), 5, kOffline, 1, true);
    mosquitto_connect_callback_set(client, [](mosquitto* c, void* self, int code) {
        auto& shared = *static_cast<Shared*>(self);
        if (code == 0) {
            shared.phase = Phase::Connected;
            shared.backoff.Reset();
            mosquitto_publish(c, nullptr, shared.onlineTopic.c_str(), 4, kOnline, 1, true);
            shared.pacer.SendAgain();  // the broker may have lost it (a restart)
            shared.SetProblem({}, true);
        } else if (code == 4 || code == 5) {  // bad user name or password, not authorised
            shared.failure = "MQTT: broker " + shared.where + " odmitl jmeno nebo heslo";
        } else {
            shared.failure = "MQTT: broker " + shared.where + " odmitl spojeni (kod " +
                             std::to_string(code) + ")";
        }
    });
    mosquitto_publish_callback_set(client, [](mosquitto*, void* self, int mid) {
        auto& shared = *static_cast<Shared*>(self);
        if (mid == shared.closeMid)
            shared.closePublished = true;
    });
    if (settings.tls) {
        const int result = settings.caFile.empty()
                               ? mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                               : mosquitto_tls_set(client, settings.caFile.c_str(), nullptr,
                                                   nullptr, nullptr, nullptr);
        if (result != MOSQ_ERR_SUCCESS) {
            failure = "MQTT: soubor CA " + settings.caFile + " nelze pouzit";
            mosquitto_destroy(client);
            return nullptr;
        }
    }
    return client;
}

bool MqttPublisher::Shared::Connect(mosquitto* client) {
    // The name is looked up again in here, synchronously (LookUpName found it just before; the
    // resolver's cache most often answers now): the worker counts this as part of the look-up.
    const int result =
        mosquitto_connect_async(client, settings.host.c_str(), settings.port, kKeepAliveSeconds);
    if (result == MOSQ_ERR_SUCCESS) {
        phase = Phase::Connecting;
        connectStartedMs = NowMs();
        return true;
    }
    if (result == MOSQ_ERR_EAI)
        failure = NameNotFound(settings.host);
    else if (result == MOSQ_ERR_TLS)
        failure = "MQTT: TLS s brokerem " + where + " selhalo (zkontrolujte CA)";
    else
        failure = "MQTT: broker " + where + " je nedostupny";
    return false;
}

// "false" on the online topic (a clean close sends no last will), then the disconnection.
void MqttPublisher::Shared::Close(mosquitto* client) {
    if (phase != Phase::Connected)
        return;
    mosquitto_publish(client, &closeMid, onlineTopic.c_str(), 5, kOffline, 1, true);
    const std::int64_t until = NowMs() + kCloseWaitMs;
    while (!closePublished && NowMs() < until &&
           mosquitto_loop(client, kLoopWaitMs, 1) == MOSQ_ERR_SUCCESS) {
    }
    mosquitto_disconnect(client);
    while (NowMs() < until && mosquitto_loop(client, kLoopWaitMs, 1) == MOSQ_ERR_SUCCESS) {
    }
}

void MqttPublisher::Shared::Run() {
    InitLibraryOnce();
    mosquitto* client = nullptr;
    std::int64_t nextTryMs = 0;
    const auto giveUp = [&](std::string fallback) {
        // A failed try ends with a fresh client for the next one: no half-open socket or
        // handshake is carried over.
        if (client != nullptr)
            mosquitto_destroy(client);
        client = nullptr;
        phase = Phase::Idle;
        SetProblem(failure.empty() ? std::move(fallback) : std::exchange(failure, {}), false);
        nextTryMs = NowMs() + backoff.Next();
    };
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (phase == Phase::Idle && !stop) {
                const auto wait =
                    std::chrono::milliseconds(std::max<std::int64_t>(0, nextTryMs - NowMs()));
                wake.wait_for(lock, wait, [&] { return stop; });
            }
            if (stop)
                break;
            if (handed)
                pacer.Offer(std::exchange(handed, std::nullopt).value());
        }
        if (phase == Phase::Idle) {
            if (NowMs() < nextTryMs)
                continue;
            if (!BeginLookUp())
                break;
            client = LookUpAndConnect();
            EndLookUp();
            if (client == nullptr) {
                giveUp("MQTT: broker " + where + " je nedostupny");
                continue;
            }
        }
        if (phase == Phase::Connected) {
            if (std::optional<std::string> message = pacer.Take(NowMs())) {
                mosquitto_publish(client, nullptr, statusTopic.c_str(),
                                  static_cast<int>(message->size()), message->data(), 0, true);
            }
        }
        const int result = mosquitto_loop(client, kLoopWaitMs, 1);
        if (!failure.empty()) {
            giveUp({});
        } else if (result != MOSQ_ERR_SUCCESS) {
            giveUp(FailureOfLoop(result));
        } else if (phase == Phase::Connecting && NowMs() - connectStartedMs > kConnectTimeoutMs) {
            giveUp("MQTT: broker " + where + " neodpovida");
        }
    }
    if (client != nullptr) {
        Close(client);
        mosquitto_destroy(client);
    }
    std::lock_guard lock(mutex);
    finished = true;
    connected = false;
    wake.notify_all();
}

MqttPublisher::MqttPublisher(TelemetrySettings settings, NameLookUp lookUp)
    : shared_(std::make_shared<Shared>(std::move(settings), std::move(lookUp))) {
    // A thread of its own rather than the ordered worker: its loop runs for the publisher's whole
    // life, waiting on the network, and is never a queue of short pieces. Detached, not joined:
    // a name look-up cannot be interrupted and may hang for as long as the resolver likes, and a
    // closing window must not wait for it. The thread holds the shared state it uses, so it may
    // outlive this object safely; the destructor waits for a clean close only a bounded time.
    std::thread([shared = shared_] { shared->Run(); }).detach();
}

MqttPublisher::~MqttPublisher() {
    std::unique_lock lock(shared_->mutex);
    shared_->stop = true;
    shared_->wake.notify_all();
    // A worker in a name look-up is connected to nothing: there is no clean close to wait for,
    // and the look-up may outlast any wait the window's close can afford.
    shared_->wake.wait_for(lock, std::chrono::milliseconds(2 * kCloseWaitMs + 500), [&] {
        return shared_->finished || shared_->lookUpStartedMs.has_value();
    });
}

void MqttPublisher::Publish(std::string message) {
    std::lock_guard lock(shared_->mutex);
    shared_->handed = std::move(message);
}

std::string MqttPublisher::Problem() const {
    std::lock_guard lock(shared_->mutex);
    if (shared_->lookUpStartedMs && NowMs() - *shared_->lookUpStartedMs > kLookUpNoticeMs)
        return "MQTT: adresu serveru " + shared_->settings.host + " se nedari zjistit";
    return shared_->problem;
}

bool MqttPublisher::Connected() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->connected;
}

}  // namespace tarkelo
