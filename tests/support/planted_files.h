#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "temp_dir.h"

// Another user's plants in a folder the operator shares with them, as met on a shop-floor PC:
// root keeps its files in the shared folder; the second user ("nobody", a member of "users" in
// the group's folder) puts their own regular file or their link to a root-only file under the
// name of one of root's files. Planting gives the entry to the second user with chown, which
// leaves on disk exactly what their own command would; it needs root.
namespace tarkelo::testing {

enum class Folder {
    Public,  // 01777, root's: /tmp and the like
    Group,   // 02775 root:users, neither sticky nor world-writable
};
enum class Plant {
    File,          // the second user's regular file, mode 0666
    Link,          // the second user's link to the victim, a 0600 file in root's 0700 folder
    DanglingLink,  // the second user's link to a file not yet there in root's 0700 folder
};

struct PlantCase {
    const char* name;
    Folder folder;
    Plant plant;
    bool refused;  // false: a colleague's file, used as the operator's own
};

inline void PrintTo(const PlantCase& c, std::ostream* os) {
    *os << c.name;
}

// Every plant in both folders: refused but for a colleague's regular file in the group's folder.
inline const PlantCase kPlantCases[] = {
    {"StrangersFileInPublicFolder", Folder::Public, Plant::File, true},
    {"StrangersLinkInPublicFolder", Folder::Public, Plant::Link, true},
    {"StrangersDanglingLinkInPublicFolder", Folder::Public, Plant::DanglingLink, true},
    {"ColleaguesFileInGroupFolder", Folder::Group, Plant::File, false},
    {"ColleaguesLinkInGroupFolder", Folder::Group, Plant::Link, true},
    {"ColleaguesDanglingLinkInGroupFolder", Folder::Group, Plant::DanglingLink, true},
};

class PlantedScene {
  public:
    explicit PlantedScene(Folder folder);

    // The folder the two users share and root's private folder with the victim in it.
    const std::filesystem::path& Shared() const { return shared_; }
    std::string Victim() const { return (private_ / "victim").string(); }
    // The second user's entry `name` in the shared folder: their file with `content`, or their
    // link to the victim or to "missing" beside it.
    std::string PlantAs(const std::string& name, Plant plant, const std::string& content) const;

    // The victim's folder holds the victim alone, with its first bytes: nothing written through
    // a link, nothing created beside it.
    bool VictimUntouched() const;
    static constexpr const char* kVictimBytes = "root's own\n";

  private:
    TempDir dir_;
    std::filesystem::path shared_;
    std::filesystem::path private_;
};

}  // namespace tarkelo::testing
