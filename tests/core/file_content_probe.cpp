// Replaces a file's content in a process of its own, so that tests can do it as another user:
//   file_content_probe PATH TEXT     prints "ok", or the reason and exits with 1
#include <cstdio>

#include "core/file_content.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: file_content_probe PATH TEXT\n");
        return 2;
    }
    if (const auto error = tarkelo::ReplaceFileContent(argv[1], argv[2])) {
        std::printf("%s\n", error->text.c_str());
        return 1;
    }
    std::printf("ok\n");
    return 0;
}
