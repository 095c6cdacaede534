/*
 * Makes a uniquely named folder and removes it with its content, and reads and writes whole files
 * as bytes. The destructor passes an error code to each filesystem call, so a failed removal does
 * not throw out of a test's cleanup.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace tarkelo::testing {

namespace fs = std::filesystem;

TempDir::TempDir(const fs::path& base) {
    std::string pattern = (base / "tarkelo-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so `pattern` holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed in " + base.string());
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Undo the modes a test set, the folder's own first, so that nothing stops the removal.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // A folder is opened up before the next increment enters it. Links are left out because
        // permissions would follow them and change a target outside this folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(path_, ignored);
}

// `name` has to be relative: joining an absolute path would drop the folder.
std::string TempDir::File(std::string_view name) const {
    return (path_ / name).string();
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    // Opened at the end, the stream's position is the file's size; the read then starts over from
    // 0.
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

}  // namespace tarkelo::testing
