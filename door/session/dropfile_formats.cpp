// The table of drop-file formats.
//
// DOOR32.SYS is looked at first: a BBS that writes it for its native doors
// writes the older files beside it at the same moment, and only DOOR32.SYS
// carries the connection the door inherits and the record number
// (DORINFO1.DEF, which would win otherwise, has neither). The node's own
// DORINFO file comes before DORINFO1.DEF, which the search passes over once
// it has the node's.
#include "door/session/dropfile_formats.h"

#include "door/base/base.h"
#include "door/session/dropfile.h"

namespace kestrix {
namespace {

using writeback::kChainLines;
using writeback::kDoorSysFiveLines;
using writeback::kDoorSysLines;
using writeback::kDoorSysShortCount;
using writeback::kSfdoorsLines;
using writeback::LineOut;

constexpr std::span<const LineOut> kNothing{};

// EXITINFO.BBS writes its own record back (exitinfo.h), not lines.
constexpr DropForm kExitinfoForms[] = {
    {kDropExitinfo476, kNothing, CarriesRecord::kYes},
    {kDropExitinfo644, kNothing, CarriesRecord::kYes},
    {kDropExitinfoExtended, kNothing, CarriesRecord::kYes},
    {kDropExitinfoFull, kNothing, CarriesRecord::kYes},
};
constexpr DropForm kDorinfoForms[] = {{kDropDorinfo, kNothing, CarriesRecord::kNo}};
constexpr DropForm kChainForms[] = {{kDropChainTxt, kChainLines, CarriesRecord::kYes}};
constexpr DropForm kSfdoorsForms[] = {{kDropSfdoorsDat, kSfdoorsLines, CarriesRecord::kYes}};
constexpr DropForm kDoorSysForms[] = {
    {kDropDoorSys, std::span<const LineOut>(kDoorSysLines).first(kDoorSysShortCount), CarriesRecord::kYes},
    {kDropDoorSys52, kDoorSysLines, CarriesRecord::kYes},
    {kDropDoorSysShort, kDoorSysFiveLines, CarriesRecord::kNo},
};
constexpr DropForm kCallinfoForms[] = {{kDropCallinfoBbs, kNothing, CarriesRecord::kNo}};
// Neither is written back: the BBS reads nothing from them afterwards
// (and deletes BBSDEV.DRP).
constexpr DropForm kDoor32Forms[] = {{kDropDoor32Sys, kNothing, CarriesRecord::kWhenGiven}};
constexpr DropForm kBbsdevForms[] = {{kDropBbsdevDrp, kNothing, CarriesRecord::kNo}};

constexpr DropFormat kFormats[] = {
    {"DOOR32.SYS", load_door32_sys, kDoor32Forms, 0},
    {"EXITINFO.BBS", nullptr, kExitinfoForms, 1},
    {nullptr, load_dorinfo, kDorinfoForms, 2},
    {"DORINFO1.DEF", load_dorinfo, kDorinfoForms, 3},
    {"CHAIN.TXT", load_chain_txt, kChainForms, 4},
    {"SFDOORS.DAT", load_sfdoors_dat, kSfdoorsForms, 5},
    {"DOOR.SYS", load_door_sys, kDoorSysForms, 6},
    {"CALLINFO.BBS", load_callinfo_bbs, kCallinfoForms, 7},
    // Never searched for: read only when the BBS names it.
    {"BBSDEV.DRP", load_bbsdev_drp, kBbsdevForms, kNotSearched},
};

}  // namespace

std::span<const DropFormat> drop_formats() { return kFormats; }

const DropForm* form_of_kind(uint8_t kind) {
  for (const DropFormat& format : kFormats)
    for (const DropForm& form : format.forms)
      if (form.kind == kind) return &form;
  return nullptr;
}

}  // namespace kestrix
