// Console run directory: where doors put the sockets their consoles are
// served on, and where `tarnwell --attach` and `--list` look for them.
//
// The directory is $XDG_RUNTIME_DIR/kestrix when the session has a runtime
// directory, else kestrix-UID in $TMPDIR (or /tmp). A door started by a BBS
// daemon often has no XDG_RUNTIME_DIR while the sysop's login has one, so
// the attacher looks in every candidate. Each node's socket is nodeN.sock.
//
// The directory is the door's user's alone: made 0700, and an existing one
// is used only when it is a real directory (not a link) owned by that user
// with no access for anyone else; one that is merely too open is closed
// (it is ours), one that belongs to someone else is refused.
//
// Offers: console_run_directories(), prepare_run_directory(),
// node_socket_path() and node_of_socket_name().
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace host {

// The candidates, the door's own first, without repeats. Empty or relative
// environment values are ignored.
std::vector<std::string> console_run_directories(const char* xdg_runtime_dir, const char* tmpdir, uid_t uid);

// Makes `path` (and nothing above it) or checks the one there. False with
// a sentence in *error when it cannot be used.
bool prepare_run_directory(const std::string& path, uid_t uid, std::string* error);

// A directory another user could reach into, or that is not ours, is never
// looked in; true when `path` is a usable run directory as it stands.
bool run_directory_usable(const std::string& path, uid_t uid);

std::string node_socket_path(const std::string& directory, int node);

// The node of a name such as "node7.sock"; 0 for any other name.
int node_of_socket_name(const std::string& name);

}  // namespace host
