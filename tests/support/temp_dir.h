#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Only named here: the members taking them are defined in tarkelo_test_support, so this header
// and tarkelo_test_files stay free of the toolkit.
class QByteArray;
class QString;

namespace tarkelo::testing {

// A fresh folder (under the system's temporary folder unless told otherwise), removed with
// everything in it at the end of the test, whatever modes the test left on it.
class TempDir {
  public:
    explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path());
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of `name` inside the folder.
    std::string File(std::string_view name) const;

    // For the Qt tests (tarkelo_test_support): the path of `name` inside the folder (the folder
    // itself for an empty name); a file written whole, failing the test when it cannot be; a
    // file read whole, empty when it cannot be.
    QString Path(const QString& name) const;
    void Write(const QString& name, const QByteArray& bytes) const;
    QByteArray Read(const QString& name) const;

  private:
    std::filesystem::path path_;
};

// Replaces the file's content with `bytes`; throws when it cannot.
void WriteBytes(const std::string& path, std::string_view bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::string& path);

}  // namespace tarkelo::testing
