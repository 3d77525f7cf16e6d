// Security descriptors of the NT stand-in: the descriptor a file without one reports, the
// size contract of queries, access rights, descriptors set and given at creation, the label
// part alone, and malformed descriptors refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "nt_test_util.h"
#include "platform/nt_security.h"
#include "platform/nt_status.h"

namespace qelnt_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds the SID byte layout: revision 1, the count of sub-authorities, then a 6-byte authority
// with only its last byte set, then each sub-authority in little-endian order. For example, Sid(1,
// {0}) is 8 + 4 = 12 bytes.
Bytes Sid(uint8_t authority, std::vector<uint32_t> subs) {
  Bytes sid = {1, static_cast<uint8_t>(subs.size()), 0, 0, 0, 0, 0, authority};
  for (uint32_t s : subs)
    for (int i = 0; i < 4; ++i) sid.push_back(static_cast<uint8_t>(s >> (8 * i)));
  return sid;
}

// An ACL of (type, mask, sid) entries.
Bytes Acl(const std::vector<std::tuple<uint8_t, uint32_t, Bytes>>& aces) {
  // Header: revision 2, a zero byte, a 2-byte size filled in last, and an entry count that is cast
  // to one byte.
  Bytes acl = {2, 0, 0, 0, static_cast<uint8_t>(aces.size()), 0, 0, 0};
  for (const auto& [type, mask, sid] : aces) {
    // Each entry is a 4-byte header, a 4-byte mask and the SID. With Sid(1, {0}) that is 8 + 12 =
    // 20 bytes, and a one-entry ACL is 8 + 20 = 28 bytes.
    uint16_t size = static_cast<uint16_t>(8 + sid.size());
    Bytes ace = {type, 0, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)};
    for (int i = 0; i < 4; ++i) ace.push_back(static_cast<uint8_t>(mask >> (8 * i)));
    ace.insert(ace.end(), sid.begin(), sid.end());
    acl.insert(acl.end(), ace.begin(), ace.end());
  }
  // The total size is known only after every entry is appended, so it is written into bytes 2–3
  // here.
  acl[2] = static_cast<uint8_t>(acl.size());
  acl[3] = static_cast<uint8_t>(acl.size() >> 8);
  return acl;
}

// Splits a self-relative descriptor into its parts. A part whose offset is 0 stays empty, which is
// how the tests tell that it was not returned.
struct Parsed {
  USHORT control = 0;
  Bytes owner, group, sacl, dacl;
};

Parsed Parse(const Bytes& sd) {
  Parsed p;
  SECURITY_DESCRIPTOR_RELATIVE h;
  // Reads the self-relative header, whose Owner, Group, Sacl and Dacl fields are byte offsets into
  // `sd`.
  std::memcpy(&h, sd.data(), sizeof h);
  p.control = h.Control;
  // A SID's length is 8 + 4 × its sub-authority count, read from byte 1.
  auto sid = [&](ULONG at) { return at ? Bytes(sd.begin() + at, sd.begin() + at + 8 + 4 * sd[at + 1]) : Bytes(); };
  auto acl = [&](ULONG at) {
    // An ACL's length is the little-endian 16-bit value in bytes 2–3.
    return at ? Bytes(sd.begin() + at, sd.begin() + at + (sd[at + 2] | (sd[at + 3] << 8))) : Bytes();
  };
  p.owner = sid(h.Owner);
  p.group = sid(h.Group);
  p.sacl = acl(h.Sacl);
  p.dacl = acl(h.Dacl);
  return p;
}

// Two calls: a probe with no buffer must return STATUS_BUFFER_TOO_SMALL and the size it needs. Any
// other status, such as STATUS_ACCESS_DENIED, is returned at once. The buffer is prefilled with
// 0xCC, so any byte the second call leaves unwritten has a fixed value in the byte comparisons.
NTSTATUS Query(HANDLE h, SECURITY_INFORMATION which, Bytes& out) {
  ULONG needed = 0;
  NTSTATUS status = ZwQuerySecurityObject(h, which, nullptr, 0, &needed);
  if (status != STATUS_BUFFER_TOO_SMALL) return status;
  out.assign(needed, 0xCC);
  return ZwQuerySecurityObject(h, which, out.data(), needed, &needed);
}

class SecurityTest : public ::testing::Test {
 protected:
  // Each test starts with a one-byte file "f" in a fresh directory.
  void SetUp() override { WriteAll(dir_ / "f", "x"); }
  TempDir dir_;
};

TEST_F(SecurityTest, FileWithoutDescriptorReportsItsLinuxOwner) {
  // The mode is fixed because the expected DACL below follows from it: one entry for the owner and
  // one for Sid(1, {0}).
  ASSERT_EQ(chmod((dir_ / "f").c_str(), 0644), 0);
  Opened f = Create(dir_ / "f", READ_CONTROL, 7, FILE_OPEN);
  ASSERT_EQ(f.status, STATUS_SUCCESS);
  ULONG needed = 0;
  uint8_t small[8];
  EXPECT_EQ(ZwQuerySecurityObject(f.handle, 7, small, sizeof small, &needed), STATUS_BUFFER_TOO_SMALL);
  // More than 20 bytes are needed, 20 being the size of the self-relative header alone.
  EXPECT_GT(needed, 20u);
  Bytes sd;
  ASSERT_EQ(Query(f.handle, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, sd),
            STATUS_SUCCESS);
  Parsed p = Parse(sd);
  // Exactly these two control flags are set, and no others.
  EXPECT_EQ(p.control, SE_SELF_RELATIVE | SE_DACL_PRESENT);
  // The owner is Sid(22, {1, uid}) and the group is Sid(22, {2, gid}), both taken from the calling
  // process.
  EXPECT_EQ(p.owner, Sid(22, {1, static_cast<uint32_t>(getuid())}));
  EXPECT_EQ(p.group, Sid(22, {2, static_cast<uint32_t>(getgid())}));
  EXPECT_EQ(p.dacl, Acl({{ACCESS_ALLOWED_ACE_TYPE, 0x1F01FF, Sid(22, {1, static_cast<uint32_t>(getuid())})},
                         {ACCESS_ALLOWED_ACE_TYPE, 0x1200A9, Sid(1, {0})}}));
  // Only what is asked for comes back.
  ASSERT_EQ(Query(f.handle, DACL_SECURITY_INFORMATION, sd), STATUS_SUCCESS);
  p = Parse(sd);
  EXPECT_TRUE(p.owner.empty() && p.group.empty());
  EXPECT_FALSE(p.dacl.empty());
}

TEST_F(SecurityTest, AccessRightsAreChecked) {
  Bytes sd;
  // This handle lacks READ_CONTROL, so even a DACL query is refused.
  Opened reader = Create(dir_ / "f", FILE_READ_ATTRIBUTES, 7, FILE_OPEN);
  EXPECT_EQ(Query(reader.handle, DACL_SECURITY_INFORMATION, sd), STATUS_ACCESS_DENIED);
  Opened control = Create(dir_ / "f", READ_CONTROL, 7, FILE_OPEN);
  // READ_CONTROL is not enough to read the SACL.
  EXPECT_EQ(Query(control.handle, SACL_SECURITY_INFORMATION, sd), STATUS_ACCESS_DENIED);
  Bytes dacl = Acl({});
  SECURITY_DESCRIPTOR absolute = {1, 0, SE_DACL_PRESENT, nullptr, nullptr, nullptr, dacl.data()};
  // Setting a DACL needs WRITE_DAC, which this handle lacks.
  EXPECT_EQ(ZwSetSecurityObject(control.handle, DACL_SECURITY_INFORMATION, &absolute), STATUS_ACCESS_DENIED);
  EXPECT_EQ(ZwSetSecurityObject(nullptr, DACL_SECURITY_INFORMATION, &absolute), STATUS_INVALID_HANDLE);
  ULONG needed;
  // A null buffer gives STATUS_ACCESS_VIOLATION when `needed` is null, and also when a nonzero
  // length is claimed.
  EXPECT_EQ(ZwQuerySecurityObject(control.handle, 4, nullptr, 0, nullptr), STATUS_ACCESS_VIOLATION);
  EXPECT_EQ(ZwQuerySecurityObject(control.handle, 4, nullptr, 100, &needed), STATUS_ACCESS_VIOLATION);
}

TEST_F(SecurityTest, SetDescriptorsAndDescriptorsGivenAtCreation) {
  Bytes admins = Sid(5, {32, 544});
  Bytes dacl = Acl({{ACCESS_ALLOWED_ACE_TYPE, 0x120089, admins}, {ACCESS_DENIED_ACE_TYPE, 0x10000, Sid(1, {0})}});
  // Marks the DACL as protected, so the check below can see the flag was stored.
  SECURITY_DESCRIPTOR absolute = {1, 0, SE_DACL_PRESENT | SE_DACL_PROTECTED, nullptr, nullptr, nullptr, dacl.data()};
  Opened f = Create(dir_ / "f", READ_CONTROL | WRITE_DAC, 7, FILE_OPEN);
  Bytes before;
  ASSERT_EQ(Query(f.handle, 7, before), STATUS_SUCCESS);
  ASSERT_EQ(ZwSetSecurityObject(f.handle, DACL_SECURITY_INFORMATION, &absolute), STATUS_SUCCESS);
  Bytes after;
  ASSERT_EQ(Query(f.handle, 7, after), STATUS_SUCCESS);
  Parsed p = Parse(after);
  // The stored DACL comes back byte for byte as it was set.
  EXPECT_EQ(p.dacl, dacl);
  EXPECT_TRUE(p.control & SE_DACL_PROTECTED);
  EXPECT_EQ(p.owner, Parse(before).owner);  // the rest is kept

  // What one file reports can be given to a new one (a copy with its security).
  NtName name(NtOf(dir_ / "copy"));
  // The self-relative bytes a query returns are accepted as the descriptor of a create.
  name.attributes.SecurityDescriptor = after.data();
  HANDLE h;
  IO_STATUS_BLOCK io{};
  ASSERT_EQ(ZwCreateFile(&h, READ_CONTROL, &name.attributes, &io, nullptr, 0, 0, FILE_CREATE, 0, nullptr, 0),
            STATUS_SUCCESS);
  Bytes copied;
  ASSERT_EQ(Query(h, 7, copied), STATUS_SUCCESS);
  // The new file reports exactly the descriptor it was given.
  EXPECT_EQ(copied, after);
  ZwClose(h);

  // The label alone: only the SACL's label ACEs, set with WRITE_OWNER.
  Bytes sacl = Acl({{SYSTEM_MANDATORY_LABEL_ACE_TYPE, 1, Sid(16, {0x2000})}, {2, 0x10000, Sid(1, {0})}});
  SECURITY_DESCRIPTOR labelled = {1, 0, SE_SACL_PRESENT, nullptr, nullptr, sacl.data(), nullptr};
  Opened owner = Create(dir_ / "f", READ_CONTROL | WRITE_OWNER, 7, FILE_OPEN);
  // LABEL_SECURITY_INFORMATION with a SACL holding a label entry and a type-2 entry.
  ASSERT_EQ(ZwSetSecurityObject(owner.handle, LABEL_SECURITY_INFORMATION, &labelled), STATUS_SUCCESS);
  Bytes label;
  ASSERT_EQ(Query(owner.handle, LABEL_SECURITY_INFORMATION, label), STATUS_SUCCESS);
  // Only the label entry is kept; the type-2 entry is dropped.
  EXPECT_EQ(Parse(label).sacl, Acl({{SYSTEM_MANDATORY_LABEL_ACE_TYPE, 1, Sid(16, {0x2000})}}));
}

TEST_F(SecurityTest, MalformedDescriptorsAreRefused) {
  Opened f = Create(dir_ / "f", READ_CONTROL | WRITE_DAC | WRITE_OWNER, 7, FILE_OPEN);
  Bytes sid = Sid(1, {0});
  Bytes acl = Acl({{ACCESS_ALLOWED_ACE_TYPE, 1, sid}});
  SECURITY_DESCRIPTOR good = {1, 0, SE_DACL_PRESENT, sid.data(), nullptr, nullptr, acl.data()};
  SECURITY_DESCRIPTOR badRevision = good;
  // Any revision other than 1 makes the descriptor invalid.
  badRevision.Revision = 3;
  Bytes badSid = sid;
  badSid[1] = 16;  // more sub-authorities than a SID may have
  SECURITY_DESCRIPTOR withBadSid = good;
  withBadSid.Owner = badSid.data();
  Bytes badAcl = acl;
  badAcl[2] = 7;  // not a multiple of four, smaller than its ACE
  SECURITY_DESCRIPTOR withBadAcl = good;
  withBadAcl.Dacl = badAcl.data();
  EXPECT_EQ(ZwSetSecurityObject(f.handle, 5, &badRevision), STATUS_INVALID_SECURITY_DESCR);
  EXPECT_EQ(ZwSetSecurityObject(f.handle, 5, &withBadSid), STATUS_INVALID_SID);
  EXPECT_EQ(ZwSetSecurityObject(f.handle, 5, &withBadAcl), STATUS_INVALID_ACL);
  // A null descriptor gives STATUS_ACCESS_VIOLATION.
  EXPECT_EQ(ZwSetSecurityObject(f.handle, 5, nullptr), STATUS_ACCESS_VIOLATION);
  // The unaltered descriptor is still accepted after the refused calls.
  EXPECT_EQ(ZwSetSecurityObject(f.handle, 5, &good), STATUS_SUCCESS);
  // A create with a malformed descriptor makes nothing.
  NtName name(NtOf(dir_ / "never"));
  name.attributes.SecurityDescriptor = &withBadAcl;
  HANDLE h;
  IO_STATUS_BLOCK io{};
  EXPECT_EQ(ZwCreateFile(&h, GENERIC_WRITE, &name.attributes, &io, nullptr, 0, 0, FILE_CREATE, 0, nullptr, 0),
            STATUS_INVALID_ACL);
  // The failed create leaves no file behind.
  EXPECT_FALSE(Exists(dir_ / "never"));
}

}  // namespace
}  // namespace qelnt_test
