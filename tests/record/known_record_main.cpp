// known_record [--orders] PATH: writes the small known production record at PATH (with --orders
// the one of runs made for orders), for the report's whole-output cases.
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "known_record.h"

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const bool orders = argc == 3 && std::string(argv[1]) == "--orders";
    if (argc != 2 && !orders) {
        std::fprintf(stderr, "usage: known_record [--orders] PATH\n");
        return 2;
    }
    std::string error;
    const std::string path = argv[argc - 1];
    if (!(orders ? tarkelo::testing::WriteKnownOrderRecord(path, error)
                 : tarkelo::testing::WriteKnownRecord(path, error))) {
        std::fprintf(stderr, "known_record: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
