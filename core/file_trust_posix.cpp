#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_io.h"
#include "core/file_trust.h"

namespace tarkelo {

namespace {

constexpr int kMaxLinkDepth = 40;

// Root may do anything to any file already: what root made is no plant.
bool TrustedOwner(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

// Somebody besides the folder's owner may add or replace names in it.
bool WritableByOthers(const struct stat& folder) {
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// A folder strangers share: everybody may write it, or it is sticky as /tmp is.
bool PublicFolder(const struct stat& folder) {
    return (folder.st_mode & (S_ISVTX | S_IWOTH)) != 0;
}

Failure<FileError> Refused(std::string text) {
    return Failure{FileError{EACCES, std::move(text)}};
}

// A link is followed when its owner is trusted, owns the folder (the kernel follows those too,
// and the folder's owner could put anything there anyway), or nobody else may write the folder.
Result<void, FileError> CheckLink(const std::string& link, const struct stat& info) {
    if (TrustedOwner(info.st_uid))
        return {};
    struct stat folder {};
    if (::stat(DirectoryOf(link).c_str(), &folder) != 0)
        return Failure{SystemError(errno)};
    if (info.st_uid == folder.st_uid || !WritableByOthers(folder))
        return {};
    return Refused("Odkaz " + link + " ve sdilene slozce patri jinemu uzivateli (" +
                   UserName(info.st_uid) + "), nelze jej pouzit.");
}

}  // namespace

std::string UserName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

Result<std::string, FileError> TrustedTarget(const std::string& path, LinkUse links) {
    std::string target = path;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        if (links == LinkUse::Never)
            return Refused("Soubor " + target + " je odkaz; program ho nepouzije.");
        if (Result<void, FileError> followed = CheckLink(target, info); !followed)
            return Failure{followed.error()};
        std::string next(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(target.c_str(), next.data(), next.size());
        if (length < 0)
            return Failure{SystemError(errno)};
        next.resize(static_cast<std::size_t>(length));
        target = (next.front() == '/') ? next : DirectoryOf(target) + "/" + next;
    }
    return Failure{SystemError(ELOOP)};
}

Result<void, FileError> CheckFileOwner(const std::string& path, const struct stat& info,
                                       std::string_view noun) {
    if (!S_ISREG(info.st_mode) || TrustedOwner(info.st_uid))
        return {};
    struct stat folder {};
    if (::stat(DirectoryOf(path).c_str(), &folder) != 0)
        return Failure{SystemError(errno)};
    if (!PublicFolder(folder))
        return {};
    return Refused(std::string(noun) + " " + path + " ve sdilene slozce patri uzivateli " +
                   UserName(info.st_uid) + "; program ho nepouzije.");
}

Result<void, FileError> CheckFileTrust(const std::string& path, LinkUse links) {
    const Result<std::string, FileError> target = TrustedTarget(path, links);
    if (!target)
        return Failure{target.error()};
    struct stat info {};
    if (::lstat(target->c_str(), &info) != 0)
        return {};  // nothing there yet: whatever opens it reports what it finds
    return CheckFileOwner(*target, info);
}

Result<void> CheckSecretNamer(const struct stat& info) {
    if (info.st_uid != ::geteuid())
        return Failure{"patri uzivateli " + UserName(info.st_uid)};
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return Failure{std::string("smi menit i jini uzivatele")};
    return {};
}

Result<void> CheckSecret(const struct stat& info) {
    if (info.st_uid != ::geteuid())
        return Failure{"patri uzivateli " + UserName(info.st_uid)};
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return Failure{std::string("smi cist jen jeho vlastnik (chmod 600)")};
    return {};
}

}  // namespace tarkelo
