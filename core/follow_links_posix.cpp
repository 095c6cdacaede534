/*
 * Walks a chain of symbolic links one step at a time, rewriting the caller's path until it names
 * something that is not a link or cannot be examined. Each link must pass the ownership rule of
 * its folder before it is read, and a refusal leaves the path naming that link.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_io.h"
#include "core/follow_links.h"

namespace tarkelo {

namespace {

constexpr int kMaxLinkDepth = 40;

std::string UserName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

// Another user may have planted the link in a folder everybody may write: the kernel would not
// follow it for us, so neither does a save.
bool FollowedInItsFolder(const std::string& link, const struct stat& linkInfo) {
    if (linkInfo.st_uid == ::geteuid())
        return true;
    struct stat folder {};
    if (::stat(DirectoryOf(link).c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || linkInfo.st_uid == folder.st_uid;
}

}  // namespace

std::optional<FileError> FollowLinks(std::string& target) {
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat info {};
        // A failed lstat also ends the walk without an error; ReplaceFileContent's own stat then
        // tells a missing file from other failures.
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return std::nullopt;
        if (!FollowedInItsFolder(target, info)) {
            return FileError{EACCES, "Odkaz " + target +
                                         " ve sdilene slozce patri jinemu uzivateli (" +
                                         UserName(info.st_uid) + "), nelze jej pouzit."};
        }
        // Some file systems, such as /proc, report size 0 for a link, so 256 bytes are set aside
        // then.
        std::string next(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(target.c_str(), next.data(), next.size());
        if (length < 0)
            return SystemError(errno);
        next.resize(static_cast<std::size_t>(length));
        // A relative link counts from its own folder: /a/b pointing to c/d becomes /a/c/d.
        target = (next.front() == '/') ? next : DirectoryOf(target) + "/" + next;
    }
    // Reached after 40 links, so two links pointing at each other cannot keep the loop going.
    return SystemError(ELOOP);
}

}  // namespace tarkelo
