/*
 * Passes frames on to the real channel and prints each one after the attempt, so the line can show
 * whether the write failed.
 */
#include "tools/dryrun/frame_printer.h"

#include "tools/dryrun/escapes.h"

namespace tarkelo::dryrun {

void PrintLine(std::FILE* out, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
}

void PrintingChannel::Write(std::string_view bytes) {
    const std::string prefix = std::to_string(tick_) + "\t";
    if (failNextWrite_) {
        // Cleared before the throw, so just one write fails; its bytes never reach the inner
        // channel.
        failNextWrite_ = false;
        PrintLine(out_, prefix + "!" + Escape(bytes));
        throw WriteFailed();
    }
    try {
        inner_.Write(bytes);
    } catch (const Error&) {
        PrintLine(out_, prefix + "!" + Escape(bytes));
        throw WriteFailed();
    }
    PrintLine(out_, prefix + Escape(bytes));
}

}  // namespace tarkelo::dryrun
