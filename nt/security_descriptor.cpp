// Descriptor parts are checked before they are copied: a SID by its sub-authority count, an ACL
// by its size and the sizes of its ACEs, so a malformed descriptor is refused instead of read
// beyond its end.
#include "security_descriptor.h"

#include <cstring>

#include "platform/nt_file.h"
#include "platform/nt_status.h"

namespace qelnt {
namespace {

// Points at each part inside the caller's descriptor, null when it is absent or its present bit is
// clear; `control` keeps the caller's flags.
struct Parts {
  USHORT control = 0;
  const uint8_t* owner = nullptr;
  const uint8_t* group = nullptr;
  const uint8_t* sacl = nullptr;
  const uint8_t* dacl = nullptr;
};

// Accepts only revision 1 with at most 15 sub-authorities; the length is the 8-byte header plus 4
// bytes per sub-authority, so 2 sub-authorities give 16. A return of 0 marks the SID invalid.
size_t SidLength(const uint8_t* sid) {
  if (sid[0] != 1 || sid[1] > 15) return 0;
  return 8 + 4u * sid[1];
}

// Reads a little-endian 16-bit value byte by byte, so the pointer need not be aligned.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Only revisions 2 and 4 are accepted. The walk follows AceCount headers inside AclSize: each ACE
// must be at least 4 bytes, a multiple of 4, and end within the ACL. Example: AclSize 28 holds one
// 20-byte ACE; a count of 2 fails because the second header would start at 28.
NTSTATUS CheckAcl(const uint8_t* acl) {
  if (acl[0] != 2 && acl[0] != 4) return STATUS_INVALID_ACL;
  size_t size = Read16(acl + 2), count = Read16(acl + 4);
  if (size < 8 || (size & 3) != 0) return STATUS_INVALID_ACL;
  size_t offset = 8;
  for (size_t i = 0; i < count; ++i) {
    if (offset + 4 > size) return STATUS_INVALID_ACL;
    size_t aceSize = Read16(acl + offset + 2);
    if (aceSize < 4 || (aceSize & 3) != 0 || offset + aceSize > size) return STATUS_INVALID_ACL;
    offset += aceSize;
  }
  return STATUS_SUCCESS;
}

// A self-relative descriptor stores offsets from its start, with 0 meaning absent; an absolute one
// stores pointers.
NTSTATUS ReadParts(const void* descriptor, Parts& parts) {
  if (descriptor == nullptr) return STATUS_INVALID_SECURITY_DESCR;
  const auto* header = static_cast<const SECURITY_DESCRIPTOR*>(descriptor);
  if (header->Revision != 1) return STATUS_INVALID_SECURITY_DESCR;
  parts.control = header->Control;
  const uint8_t* base = static_cast<const uint8_t*>(descriptor);
  if (header->Control & SE_SELF_RELATIVE) {
    const auto* relative = static_cast<const SECURITY_DESCRIPTOR_RELATIVE*>(descriptor);
    parts.owner = relative->Owner ? base + relative->Owner : nullptr;
    parts.group = relative->Group ? base + relative->Group : nullptr;
    parts.sacl = relative->Sacl ? base + relative->Sacl : nullptr;
    parts.dacl = relative->Dacl ? base + relative->Dacl : nullptr;
  } else {
    parts.owner = static_cast<const uint8_t*>(header->Owner);
    parts.group = static_cast<const uint8_t*>(header->Group);
    parts.sacl = static_cast<const uint8_t*>(header->Sacl);
    parts.dacl = static_cast<const uint8_t*>(header->Dacl);
  }
  // A part whose present bit is clear is ignored even when an offset or pointer is set.
  if (!(parts.control & SE_SACL_PRESENT)) parts.sacl = nullptr;
  if (!(parts.control & SE_DACL_PRESENT)) parts.dacl = nullptr;
  if ((parts.owner && SidLength(parts.owner) == 0) || (parts.group && SidLength(parts.group) == 0))
    return STATUS_INVALID_SID;
  if (parts.sacl && CheckAcl(parts.sacl) != STATUS_SUCCESS) return STATUS_INVALID_ACL;
  if (parts.dacl && CheckAcl(parts.dacl) != STATUS_SUCCESS) return STATUS_INVALID_ACL;
  return STATUS_SUCCESS;
}

// Appends a part 4-aligned and returns its offset.
bool AppendPart(GrowBuffer<uint8_t>& out, const uint8_t* part, size_t length, ULONG* offset) {
  while (out.Size() & 3)
    if (!out.Append(0)) return false;
  *offset = static_cast<ULONG>(out.Size());
  return out.Append(part, length);
}

// Builds from the parts chosen per kind: `from[k]` says which Parts supplies kind k
// (0 owner, 1 group, 2 SACL, 3 DACL); null leaves it out. `labelsOnly` filters the SACL.
NTSTATUS Build(const Parts* from[4], bool labelsOnly, GrowBuffer<uint8_t>& out) {
  // The output is always self-relative, revision 1; offsets are filled in as parts are appended,
  // and the header is rewritten at the end.
  SECURITY_DESCRIPTOR_RELATIVE header = {1, 0, SE_SELF_RELATIVE, 0, 0, 0, 0};
  out.Clear();
  if (!out.Append(reinterpret_cast<uint8_t*>(&header), sizeof header)) return STATUS_NO_MEMORY;
  if (from[0] && from[0]->owner) {
    if (!AppendPart(out, from[0]->owner, SidLength(from[0]->owner), &header.Owner)) return STATUS_NO_MEMORY;
    // Only the defaulted flag of the supplying descriptor travels with its part.
    header.Control |= from[0]->control & SE_OWNER_DEFAULTED;
  }
  if (from[1] && from[1]->group) {
    if (!AppendPart(out, from[1]->group, SidLength(from[1]->group), &header.Group)) return STATUS_NO_MEMORY;
    header.Control |= from[1]->control & SE_GROUP_DEFAULTED;
  }
  // The SACL flags are copied whenever the source marks the SACL present, even when its pointer is
  // null.
  if (from[2] && (from[2]->control & SE_SACL_PRESENT)) {
    header.Control |= from[2]->control & (SE_SACL_PRESENT | SE_SACL_DEFAULTED | SE_SACL_AUTO_INHERITED |
                                          SE_SACL_PROTECTED);
    if (const uint8_t* sacl = from[2]->sacl) {
      if (!labelsOnly) {
        // Copies AclSize bytes, which ReadParts has already checked.
        if (!AppendPart(out, sacl, Read16(sacl + 2), &header.Sacl)) return STATUS_NO_MEMORY;
      } else {
        // Only the mandatory-label ACEs, in a new ACL.
        ACL acl = {sacl[0], 0, 8, 0, 0};
        if (!AppendPart(out, reinterpret_cast<uint8_t*>(&acl), sizeof acl, &header.Sacl)) return STATUS_NO_MEMORY;
        size_t at = 8;
        // The ACE sizes used here were checked by ReadParts, so the walk stays inside the ACL;
        // since they are multiples of 4, appended ACEs stay aligned.
        for (size_t i = 0; i < Read16(sacl + 4); ++i) {
          size_t aceSize = Read16(sacl + at + 2);
          if (sacl[at] == SYSTEM_MANDATORY_LABEL_ACE_TYPE) {
            if (!out.Append(sacl + at, aceSize)) return STATUS_NO_MEMORY;
            acl.AclSize = static_cast<USHORT>(acl.AclSize + aceSize);
            ++acl.AceCount;
          }
          at += aceSize;
        }
        out.Overwrite(header.Sacl, reinterpret_cast<uint8_t*>(&acl), sizeof acl);
      }
    }
  }
  if (from[3] && (from[3]->control & SE_DACL_PRESENT)) {
    header.Control |= from[3]->control & (SE_DACL_PRESENT | SE_DACL_DEFAULTED | SE_DACL_AUTO_INHERITED |
                                          SE_DACL_PROTECTED);
    if (const uint8_t* dacl = from[3]->dacl) {  // a present null DACL stays null: access for all
      if (!AppendPart(out, dacl, Read16(dacl + 2), &header.Dacl)) return STATUS_NO_MEMORY;
    }
  }
  out.Overwrite(0, reinterpret_cast<uint8_t*>(&header), sizeof header);
  return STATUS_SUCCESS;
}

// Layout: revision 1, the count, a six-byte authority with only its last byte set, then each
// sub-authority's four bytes as stored in memory.
bool AppendSid(GrowBuffer<uint8_t>& out, uint8_t authority, const uint32_t* subs, uint8_t count) {
  uint8_t head[8] = {1, count, 0, 0, 0, 0, 0, authority};
  if (!out.Append(head, 8)) return false;
  for (uint8_t i = 0; i < count; ++i)
    if (!out.Append(reinterpret_cast<const uint8_t*>(&subs[i]), 4)) return false;
  return true;
}

}  // namespace

// Each part is kept only when its flag is set. LABEL alone brings in the SACL filtered to
// mandatory-label ACEs; SACL_SECURITY_INFORMATION keeps all of it.
NTSTATUS FlattenDescriptor(const void* descriptor, SECURITY_INFORMATION information,
                           GrowBuffer<uint8_t>& out) {
  Parts parts;
  NTSTATUS status = ReadParts(descriptor, parts);
  if (status != STATUS_SUCCESS) return status;
  const Parts* from[4] = {
      (information & OWNER_SECURITY_INFORMATION) ? &parts : nullptr,
      (information & GROUP_SECURITY_INFORMATION) ? &parts : nullptr,
      (information & (SACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION)) ? &parts : nullptr,
      (information & DACL_SECURITY_INFORMATION) ? &parts : nullptr};
  return Build(from, !(information & SACL_SECURITY_INFORMATION), out);
}

// Each kind comes from `update` when its flag is set, otherwise from `base`; the SACL is copied
// whole, unfiltered.
NTSTATUS MergeDescriptors(const void* base, const void* update, SECURITY_INFORMATION information,
                          GrowBuffer<uint8_t>& out) {
  Parts old, fresh;
  NTSTATUS status = ReadParts(base, old);
  // Both descriptors are checked before anything is built, so a bad one leaves `out` untouched.
  if (status == STATUS_SUCCESS) status = ReadParts(update, fresh);
  if (status != STATUS_SUCCESS) return status;
  const Parts* from[4] = {
      (information & OWNER_SECURITY_INFORMATION) ? &fresh : &old,
      (information & GROUP_SECURITY_INFORMATION) ? &fresh : &old,
      (information & (SACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION)) ? &fresh : &old,
      (information & DACL_SECURITY_INFORMATION) ? &fresh : &old};
  return Build(from, false, out);
}

// Owner and group SIDs come from the file's uid and gid. The DACL gives the owner FILE_ALL_ACCESS
// and, when others may read, gives the `everyone` SID read and execute access.
bool DefaultDescriptor(const struct stat& st, GrowBuffer<uint8_t>& out) {
  GrowBuffer<uint8_t> owner, group, everyone;
  uint32_t user[2] = {1, static_cast<uint32_t>(st.st_uid)};
  uint32_t grp[2] = {2, static_cast<uint32_t>(st.st_gid)};
  uint32_t world[1] = {0};
  if (!AppendSid(owner, 22, user, 2) || !AppendSid(group, 22, grp, 2) || !AppendSid(everyone, 1, world, 1))
    return false;
  bool othersRead = (st.st_mode & S_IROTH) != 0;
  GrowBuffer<uint8_t> dacl;
  ACL header = {2, 0, 8, 0, 0};
  if (!dacl.Append(reinterpret_cast<uint8_t*>(&header), sizeof header)) return false;
  auto addAce = [&](ACCESS_MASK mask, const GrowBuffer<uint8_t>& sid) {
    // Each ACE is an 8-byte header (type, flags, size, mask) plus the SID: a 16-byte owner SID
    // gives a 24-byte ACE, so the owner-only DACL is 32 bytes, or 52 with a 20-byte second ACE.
    uint16_t size = static_cast<uint16_t>(8 + sid.Size());
    uint8_t ace[8] = {ACCESS_ALLOWED_ACE_TYPE, 0, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                      static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8),
                      static_cast<uint8_t>(mask >> 16), static_cast<uint8_t>(mask >> 24)};
    return dacl.Append(ace, 8) && dacl.Append(sid.Data(), sid.Size());
  };
  if (!addAce(FILE_ALL_ACCESS, owner)) return false;
  if (othersRead && !addAce(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, everyone)) return false;
  header.AclSize = static_cast<USHORT>(dacl.Size());
  header.AceCount = othersRead ? 2 : 1;
  dacl.Overwrite(0, reinterpret_cast<uint8_t*>(&header), sizeof header);
  // An absolute descriptor points into the local buffers and is flattened into a self-relative
  // copy in `out`; no SACL is present, so none is copied even though its flag is requested.
  SECURITY_DESCRIPTOR absolute = {1, 0, SE_DACL_PRESENT, owner.Data(), group.Data(), nullptr, dacl.Data()};
  return FlattenDescriptor(&absolute, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                          DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION,
                           out) == STATUS_SUCCESS;
}

}  // namespace qelnt
