// Replaces a file's content in a process of its own, so that tests can do it as another user or
// kill it halfway:
//   file_content_probe PATH TEXT             prints "ok", or the reason and exits with 1
//   file_content_probe --copy SOURCE PATH    the same with SOURCE's content
//   file_content_probe --recover             finishes interrupted writes as a start-up does
#include <cstdio>
#include <string>

#include "core/file_content.h"
#include "core/redo_record.h"

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && first == "--recover") {
        std::printf("%d\n", tarkelo::RecoverInterruptedWrites());
        return 0;
    }
    std::string content;
    std::string path;
    if (argc == 4 && first == "--copy") {
        tarkelo::FileError error;
        const auto source = tarkelo::ReadRegularFile(argv[2], error);
        if (!source) {
            std::printf("%s\n", error.text.c_str());
            return 1;
        }
        content = *source;
        path = argv[3];
    } else if (argc == 3 && !first.starts_with("--")) {
        path = argv[1];
        content = argv[2];
    } else {
        std::fprintf(stderr,
                     "usage: file_content_probe PATH TEXT | --copy SOURCE PATH | --recover\n");
        return 2;
    }
    if (const auto error = tarkelo::ReplaceFileContent(path, content)) {
        std::printf("%s\n", error->text.c_str());
        return 1;
    }
    std::printf("ok\n");
    return 0;
}
