// The sequencer's cost: one tick of the core, and "Start" plus a whole dry run of a long job.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/dryrun/dry_run.h"
#include "tools/dryrun/simulated_controller.h"
#include "tools/dryrun/virtual_run.h"

namespace {

using namespace tarkelo::dryrun;

// A job of `lines` lines: commands with parameter tokens and one loop of ten lines near the start
// (one loop only: a second loop would repeat until stopped).
std::string WriteJob(int lines) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("tarkelo-bench-job-" + std::to_string(lines) + ".txt");
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < lines; ++i) {
        switch (i) {
            case 10:
                out << "LOOP";
                break;
            case 20:
                out << "ENDL";
                break;
            default:
                out << "M" << (i % 3 + 1) << "=a*M" << (i % 3 + 1) << "=-d*" << i;
        }
        out << "\r\n";
    }
    return path.string();
}

// A dry run set up against the simulated controller that answers every poll, its frames
// printed to /dev/null; Tick hands the controller's answers over as the dry run does.
class AnsweredRun {
  public:
    explicit AnsweredRun(const Options& options)
        : sink_(std::fopen("/dev/null", "w")),
          controller_(true),
          run_(options, {}, controller_, sink_) {
        controller_.SetOpen(true);
        run_.onReceive = [this](const std::string& chunk) {
            controller_.Receive(chunk);
            run_.BytesArrived(static_cast<int>(chunk.size()));
        };
        run_.SetUp();
    }
    ~AnsweredRun() { std::fclose(sink_); }
    void Tick() {
        run_.Tick([this] {
            const std::string answer = controller_.TakeAnswer();
            if (!answer.empty())
                run_.onReceive(answer);
        });
    }
    DryRun& run() { return run_; }

  private:
    std::FILE* sink_;
    SimulatedController controller_;
    DryRun run_;
};

void BM_Tick(benchmark::State& state) {
    Options options;
    options.separator = ',';
    options.jobFile = WriteJob(1000);
    AnsweredRun answered(options);
    DryRun& run = answered.run();
    for (auto _ : state) {
        answered.Tick();
        if (run.Finished()) {
            state.PauseTiming();
            run.controls().SetStartEnabled(true);
            run.Tick(nullptr);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_Tick);

void BM_StartAndFullDryRun(benchmark::State& state) {
    Options options;
    options.separator = ',';
    options.ticks = 100000000;
    options.jobFile = WriteJob(static_cast<int>(state.range(0)));
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunVirtual(options, {}, sink));
    }
    std::fclose(sink);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StartAndFullDryRun)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

// A tick of a batch with the run journal kept (state.range(0) == 1) or not: a pass of the loop
// is one command, so a piece is completed every few ticks and each one replaces the journal
// (written, flushed to disk with its folder). The journal lies in the system's temporary folder.
// Counters: the pieces made, and the journal's cost per piece is the difference of the two
// runs' tick times times ticks / pieces.
void BM_TickWithJournal(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path();
    const auto job = folder / "tarkelo-bench-batch.txt";
    std::ofstream(job, std::ios::binary) << "LOOP\r\nM1=a*\r\nENDL\r\n";
    Options options;
    options.separator = ',';
    options.jobFile = job.string();
    options.sets.emplace_back(tarkelo::Field::Edit2, "0");  // a count of 0 runs 2^32 passes
    const auto journal = folder / "tarkelo-bench-Setup.ini.beh";
    if (state.range(0) == 1)
        options.journalPath = journal.string();
    std::FILE* sink = std::fopen("/dev/null", "w");
    SimulatedController controller(true);
    controller.SetOpen(true);
    DryRun run(options, {}, controller, sink);
    run.onReceive = [&](const std::string& chunk) {
        controller.Receive(chunk);
        run.BytesArrived(static_cast<int>(chunk.size()));
    };
    run.SetUp();
    auto deliver = [&] {
        const std::string answer = controller.TakeAnswer();
        if (!answer.empty())
            run.onReceive(answer);
    };
    const std::int64_t piecesBefore = run.engine().Pieces().Get();
    for (auto _ : state) run.Tick(deliver);
    state.counters["pieces"] = static_cast<double>(run.engine().Pieces().Get() - piecesBefore);
    std::fclose(sink);
    std::filesystem::remove(journal);
}
BENCHMARK(BM_TickWithJournal)->Arg(0)->Arg(1)->Iterations(3000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
