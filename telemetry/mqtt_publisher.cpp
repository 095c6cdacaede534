#include "telemetry/mqtt_publisher.h"

#include <mosquitto.h>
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

const char* kOnline = "true";
const char* kOffline = "false";

struct MosquittoLibrary {
    MosquittoLibrary() { mosquitto_lib_init(); }
};

void InitLibraryOnce() {
    static MosquittoLibrary library;  // never cleaned up: a worker left behind may still use it
}

}  // namespace

struct MqttPublisher::Shared {
    explicit Shared(TelemetrySettings s)
        : settings(std::move(s)),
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

    // The worker's own.
    const TelemetrySettings settings;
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
    mosquitto* NewClient();
    bool Connect(mosquitto* client);
    void Close(mosquitto* client);
};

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
    // The name look-up happens in here, synchronously: this is why the worker has a thread.
    const int result =
        mosquitto_connect_async(client, settings.host.c_str(), settings.port, kKeepAliveSeconds);
    if (result == MOSQ_ERR_SUCCESS) {
        phase = Phase::Connecting;
        connectStartedMs = NowMs();
        return true;
    }
    if (result == MOSQ_ERR_EAI)
        failure = "MQTT: server " + settings.host + " nenalezen";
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
            client = NewClient();
            if (client == nullptr || !Connect(client)) {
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
            if (result == MOSQ_ERR_KEEPALIVE)
                giveUp("MQTT: broker " + where + " neodpovida");
            else if (result == MOSQ_ERR_TLS)
                giveUp("MQTT: TLS s brokerem " + where + " selhalo (zkontrolujte CA)");
            else if (phase == Phase::Connected)
                giveUp("MQTT: spojeni s brokerem " + where + " preruseno");
            else
                giveUp("MQTT: broker " + where + " je nedostupny");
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

MqttPublisher::MqttPublisher(TelemetrySettings settings)
    : shared_(std::make_shared<Shared>(std::move(settings))) {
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
    shared_->wake.wait_for(lock, std::chrono::milliseconds(2 * kCloseWaitMs + 500),
                           [&] { return shared_->finished; });
}

void MqttPublisher::Publish(std::string message) {
    std::lock_guard lock(shared_->mutex);
    shared_->handed = std::move(message);
}

std::string MqttPublisher::Problem() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->problem;
}

bool MqttPublisher::Connected() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->connected;
}

}  // namespace tarkelo
