#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>

// The users the saving tests run as when they run as root: "nobody", and the group "users" of a
// group-shared file.
namespace tarkelo::testing {

struct Owner {
    uid_t uid;
    gid_t gid;
};

inline uid_t NobodyUid() {
    const passwd* entry = getpwnam("nobody");
    return entry != nullptr ? entry->pw_uid : 65534;
}

inline gid_t UsersGid() {
    const group* entry = getgrnam("users");
    return entry != nullptr ? entry->gr_gid : 100;
}

inline const Owner kRoot{0, 0};
inline const Owner kNobody{NobodyUid(), 65534};
inline const Owner kRootUsers{0, UsersGid()};

}  // namespace tarkelo::testing
