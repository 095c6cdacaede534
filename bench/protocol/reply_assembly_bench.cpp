// Throughput of the reply assembler on received streams, fed in chunks of a given size to the run
// engine the window runs (each reply also reaches the status line's model).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/traffic_log.h"
#include "run/run_engine.h"
#include "tools/dryrun/dry_run_controls.h"

namespace {

using tarkelo::RunEngine;

class NullChannel final : public tarkelo::ByteChannel {
  public:
    bool Connected() const override { return true; }
    void Write(std::string_view) override { /* the commands go nowhere: only replies count */
    }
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
    tarkelo::dryrun::DryRunControls controls;
    NullChannel port;
    tarkelo::NoTrafficLog log;
    RunEngine engine(controls, port, log, {}, [] { return std::int64_t{0}; });
    const std::string_view all = stream;
    for (auto _ : bench) {
        for (std::size_t at = 0; at < all.size(); at += chunk) {
            engine.AssembleReply(all.substr(at, chunk));
        }
        benchmark::DoNotOptimize(engine.Link().MotorStates);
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
