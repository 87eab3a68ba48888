// Finding the drop file: which directory, and which candidate in it.
//
// The directories are tried in a fixed order and the first that holds any
// candidate wins outright. Within one directory the first readable
// candidate in table order is taken, and a later one replaces it only when
// it was written more than 10 seconds after it: a BBS that writes several
// formats at once writes them within moments, while a file left over from
// an earlier call is older.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "door/base/library_state.h"
#include "door/plat/plat.h"
#include "door/session/dropfile.h"
#include "door/util/kx_assert.h"
#include "door/util/util.h"
#include "host/host.h"
#include "host/process.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

// Without extras the names are laid out as the plain search's callers
// give them.
const DropSearchExtras kPlainSearch;

// A candidate more than this many seconds newer replaces the choice.
constexpr int64_t kNewerBySeconds = 10;

// Tries one directory; the directory buffer receives it when it yields a
// file. A directory too long to be kept whole is passed over.
int try_directory(const char* const* names, int count, char* path, char* dir, const char* where,
                  const DropSearchExtras* extras) {
  if (std::strlen(where) >= kFoundPathSize) return -1;
  const int index = scan_drop_dir(names, count, path, where, extras);
  if (index >= 0 && dir != nullptr) kx_copy_text(dir, where, kFoundPathSize);
  return index;
}

}  // namespace

void node_dorinfo_name(uint16_t node, char* name) {
  KX_ASSERT("dropfile", name != nullptr);
  if (node <= 9) {
    std::snprintf(name, kDorinfoNameSize, "DORINFO%d.DEF", node);
  } else if (node <= 35) {
    std::snprintf(name, kDorinfoNameSize, "DORINFO%c.DEF", static_cast<char>(node + 55));
  } else {
    std::snprintf(name, kDorinfoNameSize, "DORINFO1.DEF");
  }
}

bool node_dorinfo_other_name(uint16_t node, char* name) {
  KX_ASSERT("dropfile", name != nullptr);
  if (node < 10 || node > 36) return false;
  if (node == 10) {
    std::snprintf(name, kDorinfoNameSize, "DORINFO0.DEF");
  } else {
    std::snprintf(name, kDorinfoNameSize, "DORINFO%c.DEF", static_cast<char>('a' + node - 11));
  }
  return true;
}

namespace {

// The name a candidate has in this directory: the node's own DORINFO name,
// or its other naming when only that one is there.
const char* name_here(const char* const* names, int i, const char* dir, const DropSearchExtras* extras) {
  if (extras == nullptr) extras = &kPlainSearch;
  const char* node_fallback = extras->node_fallback;
  if (i != extras->node_dorinfo || node_fallback == nullptr) return names[i];
  char own[kFoundPathSize];
  kx_copy_text(own, join_dir_and_name(dir, names[i]), sizeof own);
  if (own[0] != '\0' && file_access_test(own, 0) == 0) return names[i];
  return node_fallback;
}

}  // namespace

int scan_drop_dir(const char* const* names, int count, char* path, const char* dir, const DropSearchExtras* extras) {
  KX_ASSERT("dropfile", names != nullptr);
  KX_ASSERT("dropfile", path != nullptr);
  KX_ASSERT("dropfile", dir != nullptr);
  if (extras == nullptr) extras = &kPlainSearch;
  const int first = extras->first >= 0 && extras->first < count ? extras->first : -1;
  int choice = -1;
  int64_t choice_time = 0;
  // The first index, when there is one, then the table in order without it.
  for (int step = first >= 0 ? -1 : 0; step < count; ++step) {
    const int i = step < 0 ? first : step;
    if (step >= 0 && i == first) continue;
    if (i == extras->dorinfo1 && choice >= 0 && choice == extras->node_dorinfo) continue;
    char candidate[kFoundPathSize];
    kx_copy_text(candidate, join_dir_and_name(dir, name_here(names, i, dir, extras)), sizeof candidate);
    if (candidate[0] == '\0') continue;
    dir_info* scan = nullptr;
    if (kx_scan_begin(candidate, 0, &scan) != KX_SCAN_OK) continue;
    dir_entry entry{};
    if (kx_scan_next(scan, &entry) == KX_SCAN_OK) {
      const int64_t modified = entry.modified;
      const bool newer = choice < 0 || modified > choice_time + kNewerBySeconds;
      if (newer && file_access_test(candidate, 4) == 0) {
        choice = i;
        choice_time = modified;
      }
    }
    kx_scan_end(scan);
  }
  if (choice < 0) return -1;
  kx_copy_text(path, join_dir_and_name(dir, name_here(names, choice, dir, extras)), kFoundPathSize);
  return choice;
}

const char* drop_file_place() {
  return kx_control.launch_dropfile[0] != '\0' ? kx_control.launch_dropfile : kx_control.dropfile_dir;
}

bool launch_names_the_drop_directory() { return kx_control.launch_dropfile[0] != '\0'; }

int locate_drop_file(const char* const* names, int count, char* path, char* dir, const DropSearchExtras* extras) {
  KX_ASSERT("dropfile", names != nullptr);
  KX_ASSERT("dropfile", path != nullptr);
  if (const char* place = drop_file_place(); place[0] != '\0') {
    char configured[kFoundPathSize];
    kx_copy_text(configured, place, sizeof configured);
    const int index = try_directory(names, count, path, dir, configured, extras);
    // The directory the BBS named at launch is where this call's drop file
    // is: the current directory may hold an earlier caller's.
    if (index >= 0 || launch_names_the_drop_directory()) return index;
  }
  if (const int index = try_directory(names, count, path, dir, ".\\", extras); index >= 0) return index;
  for (const char* variable : kDropDirectoryVariables) {
    const char* value = host::process().get_env(variable);
    // An empty value names no directory of its own; it would only search
    // the current directory again.
    if (value == nullptr || value[0] == '\0') continue;
    if (const int index = try_directory(names, count, path, dir, value, extras); index >= 0) return index;
  }
  return -1;
}

}  // namespace kestrix
