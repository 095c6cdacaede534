#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarkelo {

// 64-bit FNV-1a: a fingerprint that tells whether bytes changed (a job's text, a record torn by a
// crash). Not for anything an adversary chooses. Some 1 GB/s here: the lines of a 1 M-line job
// (25 MB) in about 25 ms.
class FnvHash {
  public:
    void Add(std::string_view bytes) {
        for (const char c : bytes) {
            value_ ^= static_cast<unsigned char>(c);
            value_ *= 0x100000001b3u;
        }
    }
    std::uint64_t Value() const { return value_; }
    // Sixteen lower-case hex digits.
    std::string Hex() const {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text(16, '0');
        std::uint64_t v = value_;
        for (int i = 15; i >= 0; --i, v >>= 4) text[static_cast<std::size_t>(i)] = kDigits[v & 15u];
        return text;
    }

  private:
    std::uint64_t value_ = 0xcbf29ce484222325u;
};

// The fingerprint of `bytes` as sixteen hex digits.
inline std::string FnvHex(std::string_view bytes) {
    FnvHash hash;
    hash.Add(bytes);
    return hash.Hex();
}

}  // namespace tarkelo
