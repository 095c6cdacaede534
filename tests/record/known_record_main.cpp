// known_record PATH: writes the small known production record at PATH, for the report's
// whole-output cases.
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "known_record.h"

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: known_record PATH\n");
        return 2;
    }
    std::string error;
    if (!tarkelo::testing::WriteKnownRecord(argv[1], error)) {
        std::fprintf(stderr, "known_record: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
