// Writes a run of `pieces` pieces to the production record at `path`, as the window's recorder
// does (a transaction per piece), and after each committed piece appends its number to `done`:
// what a kill test may expect to find in the record.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "record/record_store.h"

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: record_probe RECORD DONE PIECES\n");
        return 2;
    }
    QCoreApplication application(argc, argv);  // the SQL driver's plugin is found through it
    tarkelo::RecordStore store;
    if (!store.Open(argv[1])) {
        std::fprintf(stderr, "%s\n", store.Error().c_str());
        return 1;
    }
    store.MarkInterrupted();
    tarkelo::RunRow row;
    row.startedMs = 1'700'000'000'000;
    row.jobFile = "kabel.txt";
    row.parameters = {{"Cyklu", "10"}, {"K1", "1,33"}};
    const auto run = store.BeginRun(row);
    if (!run)
        return 1;
    const int done = open(argv[2], O_WRONLY | O_APPEND | O_CREAT, 0644);
    const int pieces = std::stoi(argv[3]);
    for (int number = 1; number <= pieces; ++number) {
        if (!store.AddPiece(*run, number, row.startedMs + number))
            return 1;
        const std::string line = std::to_string(*run) + " " + std::to_string(number) + "\n";
        if (write(done, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return 1;
    }
    row.id = *run;
    row.ending = tarkelo::RunEnding::Finished;
    row.endedMs = row.startedMs + pieces + 1;
    return store.UpdateRun(row) ? 0 : 1;
}
