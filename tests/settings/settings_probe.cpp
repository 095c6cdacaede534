// Runs one settings operation in a process of its own, so that tests can run it as another user:
//   settings_probe path                 prints SettingsPath()
//   settings_probe save-port FILE       stores port COM5 at 19200 baud
//   settings_probe save-window FILE     stores the window's initial values, job file "probe.txt"
//   settings_probe lock FILE            takes FILE's lock, prints "locked" and holds it until
//                                       killed; prints the refusal and exits with 1
//   settings_probe recover              finishes interrupted writes as a start-up does
// Prints the error's message and exits with 1 when the operation fails.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/error.h"
#include "core/redo_record.h"
#include "fake_targets.h"
#include "settings/settings.h"
#include "settings/settings_lock.h"

int main(int argc, char** argv) {
    using namespace tarkelo;
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "path" && argc == 2) {
            std::printf("%s\n", SettingsPath().c_str());
        } else if (command == "save-port" && argc == 3) {
            PortSettings port;
            port.name = "COM5";
            port.rate = BaudRate::br19200;
            SavePortSettings(port, argv[2]);
        } else if (command == "save-window" && argc == 3) {
            testing::FakeWindow window;
            window.jobFileName = "probe.txt";
            SaveWindowSettings(window, argv[2]);
        } else if (command == "lock" && argc == 3) {
            const SettingsLockOutcome lock = LockSettingsFile(argv[2]);
            if (!lock.lock) {
                std::printf("%s\n", lock.refusal.c_str());
                return 1;
            }
            std::printf("locked\n");
            std::fflush(stdout);
            for (;;) pause();
        } else if (command == "recover" && argc == 2) {
            std::printf("%d\n", RecoverInterruptedWrites());
        } else {
            std::fprintf(
                stderr,
                "usage: settings_probe path | save-port FILE | save-window FILE | lock FILE | "
                "recover\n");
            return 2;
        }
    } catch (const Error& error) {
        std::printf("%s\n", error.what());
        return 1;
    }
    return 0;
}
