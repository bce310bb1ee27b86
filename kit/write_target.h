#pragma once
// Where a file written by name lands, and whether it can be written there, found before
// anything is written: so that a program refuses a target at its start, before the user has
// done any work, and again just before the write, in case things changed meanwhile.

#include <optional>
#include <string>

#include "kit/failure.h"

namespace vorline::kit {

// The file a write to `path` replaces or creates. A symbolic link is followed to the end of
// its chain, also when the last name in it does not exist yet (a dangling link), as `echo x
// > link` and editors do: the link stays a link and the file it names is written. A relative
// link is read from the folder the link is in. A chain that loops or runs past 40 links
// gives `path` back unchanged (the write then fails with the system's "Too many levels of
// symbolic links").
std::string write_destination(const std::string& path);

// Why a write of `path` by replace_file would fail, or nothing when it can go ahead:
// - no name, a missing folder, a name under a plain file, a folder: the errno the system
//   gives (ENOENT, ENOTDIR, EISDIR);
// - an existing file (or device) the user may not write: EACCES or EROFS, as `echo x >
//   file` says, although a rename could replace it;
// - a new file, or a regular file to be replaced, in a folder the user may not write:
//   EACCES or EROFS with `what` "folder" (the new file is made in that folder and renamed
//   over the old one, so a writable file there still cannot be replaced).
// Permissions are those of the effective user, so root passes where the system lets root
// write.
std::optional<Failure> write_refusal(const std::string& path);

}  // namespace vorline::kit
