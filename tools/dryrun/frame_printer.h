#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "core/error.h"
#include "link/byte_channel.h"

namespace tarkelo::dryrun {

// A write that the port reported as failed; its line has been printed already.
class WriteFailed : public Error {
  public:
    WriteFailed() : Error("WriteFile function failed") {}
};

// Prints every frame written through it as `TICK<TAB>FRAME`, a failed one as `TICK<TAB>!FRAME`.
class PrintingChannel final : public ByteChannel {
  public:
    PrintingChannel(ByteChannel& inner, std::FILE* out, const long long& tick)
        : inner_(inner), out_(out), tick_(tick) {}

    bool Connected() const override { return inner_.Connected(); }
    void Write(std::string_view bytes) override;
    std::string Read(int count) override { return inner_.Read(count); }

    // The next write fails as a port reporting a failed write.
    void FailNextWrite() { failNextWrite_ = true; }

  private:
    ByteChannel& inner_;
    std::FILE* out_;
    const long long& tick_;
    bool failNextWrite_ = false;
};

void PrintLine(std::FILE* out, const std::string& line);

}  // namespace tarkelo::dryrun
