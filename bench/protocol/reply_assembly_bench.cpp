// Throughput of the reply assembler on received streams, fed in chunks of a given size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/protocol.h"
#include "link/traffic_log.h"

namespace {

using tarkelo::ControllerProtocol;
using tarkelo::LinkState;

class NullChannel final : public tarkelo::ByteChannel {
  public:
    bool Connected() const override { return true; }
    void Write(std::string_view) override {}
    std::string Read(int) override { return {}; }
};

constexpr std::size_t kStreamBytes = 8u << 20;

// What a controller line looks like on a bad day: replies with and without line breaks, noise
// bytes between them and frames cut off by a new frame.
std::string MixedStream() {
    constexpr std::string_view pieces[] = {
        "M1=OK*", "M2=BUSY*\r\n",  "M3=ERROR*", "M2=OK*\r\n", "\x01\xfe noise\0~",
        "M1=BU",  "M3=ERR\r\nOR*", "m2=ok*",    "M12=OK*",    "\n",
    };
    std::string stream;
    stream.reserve(kStreamBytes + 64);
    std::uint32_t seed = 12345;
    while (stream.size() < kStreamBytes) {
        seed = seed * 1664525u + 1013904223u;
        stream.append(pieces[(seed >> 16) % std::size(pieces)]);
    }
    stream.resize(kStreamBytes);
    return stream;
}

// A peer that never ends a frame: the buffer sits at its cap and the rest is skipped.
std::string StreamWithoutFrameEnd() {
    std::string stream(kStreamBytes, 'x');
    for (std::size_t i = 0; i < stream.size(); i += 61) {
        stream[i] = '\n';
    }
    return stream;
}

void Assemble(benchmark::State& bench, const std::string& stream) {
    const auto chunk = static_cast<std::size_t>(bench.range(0));
    LinkState state;
    NullChannel port;
    tarkelo::NoTrafficLog log;
    ControllerProtocol protocol(state, port, log);
    const std::string_view all = stream;
    for (auto _ : bench) {
        for (std::size_t at = 0; at < all.size(); at += chunk) {
            protocol.AssembleReply(all.substr(at, chunk));
        }
        benchmark::DoNotOptimize(state.MotorStates);
    }
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) *
                            static_cast<std::int64_t>(all.size()));
}

void BM_AssembleMixedFrames(benchmark::State& bench) {
    static const std::string stream = MixedStream();
    Assemble(bench, stream);
}

void BM_AssembleWithoutFrameEnd(benchmark::State& bench) {
    static const std::string stream = StreamWithoutFrameEnd();
    Assemble(bench, stream);
}

BENCHMARK(BM_AssembleMixedFrames)
    ->Arg(1)
    ->Arg(64)
    ->Arg(4096)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssembleWithoutFrameEnd)
    ->Arg(64)
    ->Arg(4096)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
