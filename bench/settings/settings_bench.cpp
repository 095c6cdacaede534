// Loading and saving all eleven keys of a Setup.ini padded with unrelated lines: the time must
// grow in step with the file, not faster.
//   settings_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>

#include "fake_targets.h"
#include "settings/settings.h"
#include "temp_dir.h"

namespace {

using namespace tarkelo;

// The padding stands before the program's sections, so every look-up passes over all of it.
// With `lineBreak` "\r" the file holds no LF at all, the case a careless search for the next
// line break would make quadratic.
std::string PaddedFile(long paddingLines, std::string_view lineBreak = "\r\n") {
    std::string bytes = "[Log]\r\n";
    for (long i = 0; i < paddingLines; ++i) {
        bytes += "entry" + std::to_string(i) + "=operator note, unrelated to the program";
        bytes += lineBreak;
    }
    bytes +=
        "[Serial]\r\nCom=COM3\r\nBaudRate=19200\r\n"
        "[Program]\r\nJmenoProgramu=/home/operator/jobs/kabel.txt\r\n"
        "[Parametry]\r\nCyklu=10\r\na=100\r\nb=100\r\ndelka=100\r\nK1=1,33\r\ne=100\r\nf=100\r\n"
        "[Nastaveni]\r\nInterval=500\r\n";
    return bytes;
}

// Both loads of a start-up on a file padded with unrelated lines ending in `lineBreak`.
void LoadAllKeys(benchmark::State& state, const char* lineBreak, const std::string& label) {
    testing::TempDir dir;
    const std::string path = dir.File("Setup.ini");
    testing::WriteBytes(path, PaddedFile(state.range(0), lineBreak));
    for (auto _ : state) {
        testing::FakeWindow window;
        const PortSettings port = LoadPortSettings(path);
        LoadWindowSettings(window, path);
        benchmark::DoNotOptimize(port.rate);
        benchmark::DoNotOptimize(window.tickInterval);
    }
    state.SetLabel(std::to_string(state.range(0)) + label);
}

void BM_LoadAllKeys(benchmark::State& state) {
    LoadAllKeys(state, "\r\n", " padding lines");
}

void BM_LoadAllKeysLoneCr(benchmark::State& state) {
    LoadAllKeys(state, "\r", " padding lines ending in CR");
}

void BM_SaveAllKeys(benchmark::State& state) {
    testing::TempDir dir;
    const std::string path = dir.File("Setup.ini");
    testing::WriteBytes(path, PaddedFile(state.range(0)));
    PortSettings port;
    testing::FakeWindow window;
    int round = 0;
    for (auto _ : state) {
        window.tickInterval = 10 * (1 + round++ % 100);  // a value that changes, like a real close
        SavePortSettings(port, path);
        SaveWindowSettings(window, path);
    }
    state.SetLabel(std::to_string(state.range(0)) + " padding lines");
}

BENCHMARK(BM_LoadAllKeys)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAllKeysLoneCr)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAllKeys)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
