/* Regex8 and Regex16 through root slots 11 and 10 and every slot of interfaces 13 and 14,
 * through qel.h only, against the real libqel.so. */
#include <qel/qel.h>
#include <string.h>

#include "check.h"

/* The last object passed to Deliver. It and gDeliverCalls are reset by each Receiver call. */
static void* gDelivered;
static int gDeliverCalls;
static Result Deliver(void* object, void* context) {
  (void)context;
  ++gDeliverCalls;
  gDelivered = object;
  return QEL_OK;
}
static const ReceiverTable kReceiverTable = {1, Deliver};

/* Regex objects live on the library heap: this allocator must never be called. */
static int gAllocateCalls;
/* The counter stays 0 only if no regex slot allocates through the receiver. */
static Result Allocate(void** memory, uint32_t size, void* context) {
  (void)memory;
  (void)size;
  (void)context;
  ++gAllocateCalls;
  return QEL_E_OUT_OF_MEMORY;
}
static void Free(void* memory, void* context) {
  (void)memory;
  (void)context;
}
static const AllocatorTable kAllocatorTable = {1, Free, Allocate};
/* The null table passed to Destroy tells it the object came from the library heap. */
static const ObjectAllocator kLibraryHeap = {NULL, NULL};

static ObjectReceiver Receiver(uint32_t version) {
  /* Every receiver carries the counting allocator, so any allocation through it would show in
     gAllocateCalls. */
  ObjectReceiver r = {&kReceiverTable, NULL, version, {&kAllocatorTable, NULL}};
  gDelivered = NULL;
  gDeliverCalls = 0;
  return r;
}

static void TestRegex8(QelRootObject* root) {
  ObjectReceiver r = Receiver(2);
  /* Version 2 is above what CreateRegex8 accepts and is refused. */
  CHECK_EQ_HEX(root->table->CreateRegex8(root, &r, "a", 1, 0), QEL_E_NOT_SUPPORTED);
  r = Receiver(1);
  CHECK_EQ_HEX(root->table->CreateRegex8(root, &r, "a)|.*(?:", 8, QEL_REGEX_WHOLE_SUBJECT),
               QEL_E_MALFORMED);
  CHECK_EQ_HEX(root->table->CreateRegex8(root, &r, "\\p{L}", 5, 0), QEL_E_MALFORMED);
  /* A zero unit inside the 3-unit pattern makes it malformed. */
  CHECK_EQ_HEX(root->table->CreateRegex8(root, &r, "a\0b", 3, 0), QEL_E_MALFORMED);
  /* None of the failed creates delivered an object. */
  CHECK_EQ_HEX(gDeliverCalls, 0);

  /* The pattern view need not be terminated: only the first 7 units count. */
  CHECK_EQ_HEX(root->table->CreateRegex8(root, &r, "(a)?b|cXXXX", 7, QEL_REGEX_CASE_INSENSITIVE),
               QEL_OK);
  QelRegex8* re = (QelRegex8*)gDelivered;
  CHECK(re != NULL);
  CHECK_EQ_HEX(gAllocateCalls, 0);
  if (re == NULL) return;
  uint32_t max = 0;
  /* Cast returns the same pointer and reports 1 as the highest version; asking for the 16-bit
     interface gives null. */
  CHECK(re->table->Cast(re, QEL_IID_REGEX8, 1, &max) == re);
  CHECK_EQ_HEX(max, 1);
  CHECK(re->table->Cast(re, QEL_IID_REGEX16, 1, NULL) == NULL);
  /* "(a)?b|c" has one capturing group. */
  CHECK_EQ_HEX(re->table->GetCaptureCount(re), 1);

  QelRegexMatch8 m[2];
  /* The 0x77 fill shows that Match writes every entry checked below. */
  memset(m, 0x77, sizeof m);
  const char* subject = "xxB";
  /* Case-insensitively, the "b" branch matches "B" at offset 2, with group 1 unmatched. */
  CHECK_EQ_HEX(re->table->Match(re, subject, 3, m), QEL_OK);
  CHECK(m[0].matched == 1 && m[0].start == subject + 2 && m[0].end == subject + 3);
  CHECK_EQ_HEX(m[1].matched, 0); /* the optional group took no part */
  /* No match is still QEL_OK, with matched set to 0. */
  CHECK_EQ_HEX(re->table->Match(re, "xyz", 3, m), QEL_OK);
  CHECK_EQ_HEX(m[0].matched, 0);

  /* Compile replaces the pattern in the same object, and the capture count follows it. */
  CHECK_EQ_HEX(re->table->Compile(re, "^b", 2, 0), QEL_OK);
  CHECK_EQ_HEX(re->table->GetCaptureCount(re), 0);
  subject = "a\r\nb";
  /* In "a\r\nb", "^" matches after the line break, at offset 3. */
  CHECK_EQ_HEX(re->table->Match(re, subject, 4, m), QEL_OK);
  CHECK(m[0].matched == 1 && m[0].start == subject + 3);
  /* An empty subject may be a null view; the match then lies at subject + 0. */
  CHECK_EQ_HEX(re->table->Compile(re, "^$", 2, 0), QEL_OK);
  CHECK_EQ_HEX(re->table->Match(re, NULL, 0, m), QEL_OK);
  CHECK(m[0].matched == 1 && m[0].start == NULL && m[0].end == NULL);
  CHECK_EQ_HEX(re->table->Compile(re, "(", 1, 0), QEL_E_MALFORMED);
  /* After a failed Compile, the object has no usable pattern and Match fails. */
  CHECK_EQ_HEX(re->table->Match(re, subject, 4, m), QEL_E_REGEX);
  re->table->Destroy(re, &kLibraryHeap);
}

static void TestRegex16(QelRootObject* root) {
  static const QelChar16 kPattern[] = {'.', '.'}; /* two units: one surrogate pair */
  static const QelChar16 kSubject[] = {0xD83D, 0xDE00};
  ObjectReceiver r = Receiver(2);
  CHECK_EQ_HEX(root->table->CreateRegex16(root, &r, kPattern, 2, 0), QEL_E_NOT_SUPPORTED);
  r = Receiver(1);
  /* One '.' over the whole two-unit subject finds no match, so '.' takes one unit, not a pair. */
  CHECK_EQ_HEX(root->table->CreateRegex16(root, &r, kPattern, 1, QEL_REGEX_WHOLE_SUBJECT),
               QEL_OK);
  QelRegex16* one = (QelRegex16*)gDelivered;
  CHECK_EQ_HEX(root->table->CreateRegex16(root, &r, kPattern, 2, QEL_REGEX_WHOLE_SUBJECT),
               QEL_OK);
  QelRegex16* two = (QelRegex16*)gDelivered;
  CHECK(one && two && gAllocateCalls == 0);
  if (!one || !two) return;
  CHECK(two->table->Cast(two, QEL_IID_REGEX16, 1, NULL) == two);
  CHECK_EQ_HEX(two->table->GetCaptureCount(two), 0);
  QelRegexMatch16 m;
  CHECK_EQ_HEX(one->table->Match(one, kSubject, 2, &m), QEL_OK);
  CHECK_EQ_HEX(m.matched, 0);
  CHECK_EQ_HEX(two->table->Match(two, kSubject, 2, &m), QEL_OK);
  CHECK(m.matched == 1 && m.start == kSubject && m.end == kSubject + 2);
  static const QelChar16 kUcp[] = {'(', '*', 'U', 'C', 'P', ')', 'a'};
  /* A pattern starting with "(*UCP)" is refused as malformed. */
  CHECK_EQ_HEX(two->table->Compile(two, kUcp, 7, 0), QEL_E_MALFORMED);
  one->table->Destroy(one, &kLibraryHeap);
  two->table->Destroy(two, &kLibraryHeap);
}

int main(void) {
  CHECK_EQ_HEX(QelModuleInit(), QEL_OK);
  QelClassId id = QEL_CLASS_ID_EXACT;
  QelRootObject* root = NULL;
  CHECK_EQ_HEX(GetQelObject(id, &root), QEL_OK);
  if (root != NULL) {
    TestRegex8(root);
    TestRegex16(root);
    CHECK_EQ_HEX(root->table->Release(root), 0);
  }
  CHECK_EQ_HEX(QelModuleFinish(), QEL_OK);
  return CheckSummary("abi regex");
}
