#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "core/file_content.h"
#include "core/result.h"

namespace tarkelo {

// The one rule for every file the program reads or writes of its own accord (Setup.ini, the run
// journal, the settings lock, the production record and its side files, the redo records, the
// MQTT password file). A job file the operator picks is opened as asked (ReadFileAsAsked).
//
// - A symbolic link is followed only when it is this user's, root's or its folder's owner's, or
//   when nobody but the folder's owner may write its folder. Another user's link in a folder a
//   group or everybody may write (sticky or not) could lead anywhere, a root-only file included:
//   it is refused, for reading and writing, and nothing is created where it points.
// - In a public folder (everybody may write it, or it is sticky, as /tmp is) a regular file of
//   another user (not root) is refused: its content was not written by this program for us.
// - In a group's folder (group-writable, neither sticky nor world-writable) a colleague's file
//   is used: operators who share a folder share its jobs and settings.
// - A refusal is an EACCES whose text names the file, its owner and why, before anything of it
//   is read or written; it holds for root as for anyone.

// Whether links are followed at all. The production record never goes through one (as the
// database's own no-follow opening would), whoever made it.
enum class LinkUse { ByTheRule, Never };

// The path the file at `path` really is, links followed by the rule above; the path of a link
// that leads nowhere when the link may be followed.
Result<std::string, FileError> TrustedTarget(const std::string& path,
                                             LinkUse links = LinkUse::ByTheRule);

// The rule for the file at `path` (already resolved, no link) whose status is `info`: another
// user's regular file in a public folder is refused. `noun` opens the refusal's text ("Soubor",
// "Soubor zamku").
Result<void, FileError> CheckFileOwner(const std::string& path, const struct stat& info,
                                       std::string_view noun = "Soubor");

// TrustedTarget and CheckFileOwner of whatever is at `path` now, without opening it: a missing
// file passes.
Result<void, FileError> CheckFileTrust(const std::string& path, LinkUse links = LinkUse::ByTheRule);

// A secret (a password) is used only when it and the file that names it are this user's own and
// nobody else may change them. `info` is the status of the file itself.
// - The file that names the secret: this user's, with no write bit for group or others.
// - The secret: this user's, with no permission bit at all for group or others.
// The refusal's text says what is wrong in the operator's words, without the file's name.
Result<void> CheckSecretNamer(const struct stat& info);
Result<void> CheckSecret(const struct stat& info);

// The user's name for refusals ("nobody"), "uid N" when the system knows none.
std::string UserName(uid_t uid);

}  // namespace tarkelo
