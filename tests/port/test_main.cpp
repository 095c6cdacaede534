// Main of the serial test programs: GoogleTest with a QCoreApplication for the port's events.
// Started as "<program> --hold PORT" it is instead a second program that holds PORT open: it
// prints "held" (or "failed: <message>") and keeps the port until its input closes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "port/com_port.h"

namespace {

int HoldPort(const char* portName) {
    tarkelo::TComPort port;
    port.SetPort(portName);
    try {
        port.Open();
    } catch (const tarkelo::Error& error) {
        std::printf("failed: %s\n", error.what());
        std::fflush(stdout);
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    port.Close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--hold") == 0) {
        return HoldPort(argv[2]);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
