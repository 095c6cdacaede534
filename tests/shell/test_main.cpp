// The window tests drive the real window on Qt's offscreen platform. Some of them need file
// permissions to hold (a write-protected settings file), which they do not for root: started as
// root, the tests run themselves again as the unprivileged user "nobody".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_command.h"
#include "shell/event_dispatcher.h"
#include "window_fixture.h"

namespace {

// Whether any user may run this executable: every folder on its path searchable by all.
bool RunnableByAnyone() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return false;
    }
    for (; path.has_relative_path(); path = path.parent_path()) {
        struct stat status {};
        if (stat(path.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) {
            return false;
        }
    }
    return true;
}

void RunAsNobody(char* argv[]) {
    if (geteuid() != 0 || std::getenv("TARKELO_TESTS_AS_ROOT") != nullptr || !RunnableByAnyone()) {
        return;
    }
    // A system that refuses the switch (some containers do) leaves the tests to root; the ones
    // that need permissions skip themselves.
    if (const std::string refused = tarkelo::testing::UserRefused(tarkelo::testing::RunAs::Nobody);
        !refused.empty()) {
        std::fprintf(stderr, "the tests run as root: %s\n", refused.c_str());
        return;
    }
    // Marks the second run, so a setpriv that cannot drop privileges does not loop.
    setenv("TARKELO_TESTS_AS_ROOT", "1", 1);
    std::vector<char*> arguments{const_cast<char*>("setpriv"), const_cast<char*>("--reuid=65534"),
                                 const_cast<char*>("--regid=65534"),
                                 const_cast<char*>("--clear-groups"), const_cast<char*>("--")};
    for (char** arg = argv; *arg != nullptr; ++arg) {
        arguments.push_back(*arg);
    }
    arguments.push_back(nullptr);
    execvp("setpriv", arguments.data());
    // No setpriv: run as root; the tests that need permissions skip themselves.
}

// Every test starts without handlers for modal widgets left over from the one before.
class ModalHandlerReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        tarkelo::testing::CancelModalHandlers();
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    RunAsNobody(argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tarkelo::ChooseEventDispatcher();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModalHandlerReset);
    return RUN_ALL_TESTS();
}
