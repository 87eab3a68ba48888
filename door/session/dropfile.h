// Drop files: finding the BBS's drop file and reading its text formats.
//
// The drop-file step runs inside session start: it picks the file (an
// explicit dropfile_dir, else a search of the usual directories with the
// newer-file rule), reads it into the control block, keeps the lines the
// block has no field for in saved_lines for the write-back, and records the
// kind in dropfile_kind. EXITINFO.BBS, the one record format, is in
// exitinfo.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "door/base/base.h"
#include "host/stream.h"

namespace kestrix {

// What DOOR.SYS line 5 held: 0 a number, 1 "N", 2 "Y".
extern uint8_t doorsys_dte_mode;
// CHAIN.TXT lines 12 and 13.
extern uint16_t chain_cosysop;
extern uint16_t chain_sysop;

// The node's own DORINFO name: DORINFO0.DEF to DORINFO9.DEF, DORINFOA.DEF
// (node 10) to DORINFOZ.DEF (35), else DORINFO1.DEF. `name` has room for
// kDorinfoNameSize bytes.
constexpr size_t kDorinfoNameSize = 13;
void node_dorinfo_name(uint16_t node, char* name);
// The other naming some BBSes use for nodes 10 and up: DORINFO0.DEF for
// node 10, then DORINFOa.DEF (11) to DORINFOz.DEF (36). False (name
// untouched) for the nodes where both namings agree.
bool node_dorinfo_other_name(uint16_t node, char* name);

// Where the drop file was named: the launch path when the application gave
// one (it beats the configuration's "BBSDir"), else dropfile_dir; either may
// name the file itself or the directory searched first.
const char* drop_file_place();
// The launch path names the drop file's directory: the search goes no
// further.
bool launch_names_the_drop_directory();

// The environment variables whose values are searched as directories,
// after drop_file_place() and the current directory.
inline constexpr const char* kDropDirectoryVariables[] = {"RA", "QUICK", "PCB", "BBS"};

// Index into `names` of the file chosen, or -1. `path` has room for
// kFoundPathSize bytes; `dir` (may be null) receives the directory.
// What the drop-file step's search adds to the plain one (null: nothing).
struct DropSearchExtras {
  // The node's own DORINFO name, and DORINFO1.DEF, which is passed over
  // once the node's is chosen; -1 = not among the names.
  int node_dorinfo = 1;
  int dorinfo1 = 2;
  // Tried in place of the node's own DORINFO name in a directory that
  // lacks that file.
  const char* node_fallback = nullptr;
  // Index looked at before all the others, so that it wins unless a later
  // one is more than 10 seconds newer; -1 = none.
  int first = -1;
};
int locate_drop_file(const char* const* names, int count, char* path, char* dir,
                     const DropSearchExtras* extras = nullptr);
int scan_drop_dir(const char* const* names, int count, char* path, const char* dir,
                  const DropSearchExtras* extras = nullptr);
// The joined path, in one buffer of kFoundPathSize bytes that the next call
// overwrites; empty when the path would not fit. A directory ending in '\'
// or '/' gets no second separator.
char* join_dir_and_name(const char* dir, const char* name);
bool name_ends_with(const char* path, const char* name);
// Length of the directory part of `path`: through its last '\', '/' or ':',
// 0 for a bare name.
size_t directory_length(const char* path);
void prefixed_to_cstr(char* destination, const uint8_t* source, size_t capacity);
void cstr_to_prefixed(uint8_t* destination, size_t capacity, const char* source);

// The readers of the text formats, over a file opened in text mode. Each
// is false when a line the format requires is missing; what it set before
// stays set. They keep their lines in saved_lines (allocated if need be).
bool load_dorinfo(host::Stream& file);
bool load_chain_txt(host::Stream& file);
bool load_sfdoors_dat(host::Stream& file);
bool load_door_sys(host::Stream& file);
bool load_callinfo_bbs(host::Stream& file);
// The modern formats. They also name the caller's line (dropfile_line) from
// the handle or descriptor the BBS passed, once it has been checked, and
// leave notes for the log on what they refused or fell back on.
bool load_door32_sys(host::Stream& file);
bool load_bbsdev_drp(host::Stream& file);

// The whole drop-file step of session start, failure handling included (the
// no-drop-file hook, the local fallback and the fatal error).
void run_drop_file_step();
// The settings of a local session without a drop file.
void start_local_session();

// Session end's write-back of the text drop file of dropfile_kind.
void write_back_drop_file();

}  // namespace kestrix
