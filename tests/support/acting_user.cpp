/*
 * Switches a root process to "nobody": BecomeUser gives up root for good, while ActingUser changes
 * only the effective ids and takes them back in its destructor. Both ask Switches first, so they
 * do nothing without root or for RunAs::Self. The groups are set first and the user id last,
 * because a process that has given up root may no longer change its groups.
 */
#include "acting_user.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tarkelo::testing {

namespace {

// The defaults stand when IdsOf finds no such name on the system.
struct UserIds {
    uid_t uid = 65534;
    gid_t gid = 65534;
    std::vector<gid_t> groups;  // the supplementary groups
};

// "nobody" in "nogroup", with no other group or with the group "users".
UserIds IdsOf(RunAs user) {
    UserIds ids;
    if (const passwd* nobody = getpwnam("nobody"))
        ids.uid = nobody->pw_uid;
    if (const group* nogroup = getgrnam("nogroup"))
        ids.gid = nogroup->gr_gid;
    if (user == RunAs::NobodyInUsers) {
        const group* users = getgrnam("users");
        ids.groups.push_back(users != nullptr ? users->gr_gid : 100);
    }
    return ids;
}

bool Switches(RunAs user) {
    return user != RunAs::Self && geteuid() == 0;
}

}  // namespace

bool BecomeUser(RunAs user) {
    if (!Switches(user))
        return true;
    const UserIds ids = IdsOf(user);
    return setgroups(ids.groups.size(), ids.groups.data()) == 0 &&
           setresgid(ids.gid, ids.gid, ids.gid) == 0 && setresuid(ids.uid, ids.uid, ids.uid) == 0;
}

ActingUser::ActingUser(RunAs user) : switched_(Switches(user)) {
    if (!switched_)
        return;
    const UserIds ids = IdsOf(user);
    if (setgroups(ids.groups.size(), ids.groups.data()) != 0 || setegid(ids.gid) != 0 ||
        seteuid(ids.uid) != 0)
        _exit(125);  // half switched: nothing in this test process could be trusted
}

ActingUser::~ActingUser() {
    if (!switched_)
        return;
    // The user id comes back first, since the two group calls need root. It can come back because
    // seteuid left the saved user id alone.
    if (seteuid(0) != 0 || setegid(0) != 0 || setgroups(0, nullptr) != 0)
        _exit(125);
}

}  // namespace tarkelo::testing
