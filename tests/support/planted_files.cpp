/*
 * Builds a root-only folder with a victim file beside a shared folder, plants a second user's
 * entry in the shared one and tells afterwards whether the root-only one changed. The constructor
 * sets modes and owners, PlantAs adds entries, and VictimUntouched is asked once the code under
 * test has run. A step of the setup that fails throws, so no test goes on with half a scene.
 */
#include "planted_files.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace tarkelo::testing {

namespace {

namespace fs = std::filesystem;

uid_t Uid(const char* name, uid_t fallback) {
    const passwd* entry = getpwnam(name);
    return entry != nullptr ? entry->pw_uid : fallback;
}

gid_t Gid(const char* name, gid_t fallback) {
    const group* entry = getgrnam(name);
    return entry != nullptr ? entry->gr_gid : fallback;
}

void Check(bool done, const std::string& what) {
    if (!done)
        throw std::runtime_error("cannot set up the scene: " + what);
}

}  // namespace

PlantedScene::PlantedScene(Folder folder)
    : shared_(dir_.Path() / "shared"), private_(dir_.Path() / "root-only") {
    fs::permissions(dir_.Path(), fs::perms(0755));
    fs::create_directory(shared_);
    if (folder == Folder::Public) {
        // chmod sets these bits exactly, while the mode of a newly created folder is trimmed by
        // the umask.
        Check(chmod(shared_.c_str(), 01777) == 0, "chmod");
    } else {
        Check(chown(shared_.c_str(), 0, Gid("users", 100)) == 0, "chown");
        Check(chmod(shared_.c_str(), 02775) == 0, "chmod");
    }
    fs::create_directory(private_);
    Check(chmod(private_.c_str(), 0700) == 0, "chmod");
    WriteBytes(Victim(), kVictimBytes);
    Check(chmod(Victim().c_str(), 0600) == 0, "chmod");
}

std::string PlantedScene::PlantAs(const std::string& name, Plant plant,
                                  const std::string& content) const {
    const std::string path = (shared_ / name).string();
    const uid_t user = Uid("nobody", 65534);
    const gid_t group = Gid("users", 100);
    if (plant == Plant::File) {
        WriteBytes(path, content);
        Check(chmod(path.c_str(), 0666) == 0, "chmod");
    } else {
        fs::create_symlink(plant == Plant::Link ? Victim() : (private_ / "missing").string(), path);
    }
    // lchown changes the link itself. chown would follow it, giving the victim to the second user
    // or failing on a dangling link.
    Check(lchown(path.c_str(), user, group) == 0, "lchown");
    return path;
}

bool PlantedScene::VictimUntouched() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(private_))
        names.insert(entry.path().filename().string());
    // Comparing the whole set catches a file created through the dangling link ({"missing",
    // "victim"}) as well as a victim that was removed.
    return names == std::set<std::string>{"victim"} && ReadBytes(Victim()) == kVictimBytes;
}

}  // namespace tarkelo::testing
