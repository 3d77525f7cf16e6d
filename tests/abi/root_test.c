/* The root object and entry points, through qel.h only, against the real libqel.so. */
#include <qel/qel.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

static int gDeliverCalls;
static Result gDeliverResult;
static void* gDelivered;

static Result TestDeliver(void* object, void* context) {
  (void)context;
  ++gDeliverCalls;
  gDelivered = object;
  return gDeliverResult;
}
static const ReceiverTable kReceiverTable = {1, TestDeliver};

static int gAllocateCalls;
static Result TestAllocate(void** memory, uint32_t size, void* context) {
  (void)memory;
  (void)size;
  (void)context;
  ++gAllocateCalls;
  return QEL_E_OUT_OF_MEMORY;
}
static void TestFree(void* memory, void* context) {
  (void)memory;
  (void)context;
}
static const AllocatorTable kAllocatorTable = {1, TestFree, TestAllocate};

static ObjectReceiver Receiver(uint32_t version) {
  ObjectReceiver r;
  r.table = &kReceiverTable;
  r.context = NULL;
  r.version = version;
  r.allocator.table = &kAllocatorTable;
  r.allocator.context = NULL;
  gDeliverCalls = 0;
  gAllocateCalls = 0;
  gDeliverResult = QEL_OK;
  gDelivered = NULL;
  return r;
}

static QelClassId Versioned(uint8_t b12, uint8_t b13, uint8_t b14, uint8_t b15) {
  QelClassId id;
  id.words[0] = QEL_CLASS_ID_VERSIONED_PREFIX0;
  id.words[1] = QEL_CLASS_ID_VERSIONED_PREFIX1;
  id.words[2] = QEL_CLASS_ID_VERSIONED_PREFIX2;
  uint8_t bytes[4] = {b12, b13, b14, b15};
  memcpy(&id.words[3], bytes, 4);
  return id;
}

static void TestClassIds(void) {
  static const uint8_t kExactBytes[16] = {0x89, 0x1B, 0xBB, 0x00, 0x97, 0xDC, 0x41, 0x9F,
                                          0x96, 0x71, 0xA2, 0x12, 0x33, 0x37, 0xDE, 0x83};
  QelClassId exact;
  memcpy(&exact, kExactBytes, 16);
  QelClassId macroExact = QEL_CLASS_ID_EXACT;
  CHECK(memcmp(&exact, &macroExact, 16) == 0);

  struct {
    QelClassId id;
    Result expected;
  } cases[7];
  cases[0].id = exact;
  cases[0].expected = QEL_OK;
  cases[1].id = Versioned(0, 0, 0, 0x0A);
  cases[1].expected = QEL_OK;
  cases[2].id = Versioned(0, 0, 0, 0);
  cases[2].expected = QEL_OK;
  cases[3].id = Versioned(0, 0, 0, 0x0B);
  cases[3].expected = QEL_E_NOT_SUPPORTED;
  cases[4].id = Versioned(0x0A, 0, 0, 0); /* little-endian 10 is a huge big-endian number */
  cases[4].expected = QEL_E_NOT_SUPPORTED;
  cases[5].id = exact;
  cases[5].id.words[3] ^= 0x01000000u; /* last byte differs */
  cases[5].expected = QEL_E_NOT_SUPPORTED;
  cases[6].id = Versioned(0, 0, 0, 1);
  cases[6].id.words[2] ^= 1u; /* prefix differs */
  cases[6].expected = QEL_E_NOT_SUPPORTED;

  for (int i = 0; i < 7; ++i) {
    QelRootObject* sentinel = (QelRootObject*)(uintptr_t)0x1234;
    QelRootObject* root = sentinel;
    Result r = GetQelObject(cases[i].id, &root);
    CHECK_EQ_HEX(r, cases[i].expected);
    if (r == QEL_OK) {
      CHECK(root != sentinel && root != NULL);
      CHECK_EQ_HEX(root->table->Release(root), 0);
    } else {
      CHECK(root == sentinel); /* out untouched on refusal */
    }
  }
}

static void TestReferenceCounting(void) {
  QelClassId id = QEL_CLASS_ID_EXACT;
  QelRootObject* a = NULL;
  QelRootObject* b = NULL;
  CHECK_EQ_HEX(GetQelObject(id, &a), QEL_OK);
  CHECK_EQ_HEX(GetQelObject(id, &b), QEL_OK);
  CHECK(a == b);
  /* Both forms of the class id yield the one root object. */
  QelRootObject* viaVersioned = NULL;
  CHECK_EQ_HEX(GetQelObject(Versioned(0, 0, 0, 7), &viaVersioned), QEL_OK);
  CHECK(viaVersioned == a);
  CHECK_EQ_HEX(viaVersioned->table->Release(viaVersioned), 1);
  /* A request without an out pointer is refused and keeps no reference (checked by the
   * release values below). */
  CHECK(QEL_FAILED(GetQelObject(id, NULL)));
  CHECK_EQ_HEX(a->table->AddRef(a), 2);
  CHECK_EQ_HEX(a->table->AddRef(a), 2);
  CHECK_EQ_HEX(a->table->Release(a), 1);
  CHECK_EQ_HEX(a->table->Release(a), 1);
  CHECK_EQ_HEX(b->table->Release(b), 1);
  CHECK_EQ_HEX(a->table->Release(a), 0);

  /* After the last release a new root is made, at a new address, and it works. */
  QelRootObject* c = NULL;
  CHECK_EQ_HEX(GetQelObject(id, &c), QEL_OK);
  CHECK(c != NULL && c != a);
  uint32_t max = 0;
  CHECK(c->table->Cast(c, QEL_IID_ROOT, 11, &max) == c);
  CHECK_EQ_HEX(c->table->Release(c), 0);
}

static void TestCast(QelRootObject* root) {
  uint32_t max = 77;
  CHECK(root->table->Cast(root, QEL_IID_ROOT, 11, &max) == root);
  CHECK_EQ_HEX(max, 11);
  max = 77;
  CHECK(root->table->Cast(root, QEL_IID_ROOT, 12, &max) == NULL);
  CHECK_EQ_HEX(max, 11);
  max = 77;
  CHECK(root->table->Cast(root, QEL_IID_ROOT, 0xFFFFFFFFu, &max) == NULL);
  CHECK_EQ_HEX(max, 11);
  max = 77;
  CHECK(root->table->Cast(root, QEL_IID_FILE_SYSTEM_SERVICES, 0, &max) == NULL);
  CHECK_EQ_HEX(max, 0);
  CHECK(root->table->Cast(root, QEL_IID_ROOT, 0, NULL) == root);
  CHECK(root->table->Cast(root, 999, 0, NULL) == NULL);
}

static void TestFacets(QelRootObject* root) {
  ObjectReceiver r = Receiver(3);
  CHECK_EQ_HEX(root->table->GetFileSystemServices(root, &r), QEL_OK);
  CHECK_EQ_HEX(gDeliverCalls, 1);
  QelFileSystemServices* fs = (QelFileSystemServices*)gDelivered;
  CHECK(fs != NULL && (void*)fs != (void*)root);
  /* The facets' table pointers follow interface 1's at the start of the root object. */
  CHECK((void*)fs == (void*)((char*)root + 4));

  r = Receiver(4);
  CHECK_EQ_HEX(root->table->GetFileSystemServices(root, &r), QEL_E_INVALID_ARGUMENT);
  CHECK_EQ_HEX(gDeliverCalls, 0);

  r = Receiver(2);
  CHECK_EQ_HEX(root->table->GetStringServices(root, &r), QEL_OK);
  QelStringServices* strings = (QelStringServices*)gDelivered;
  CHECK(strings != NULL && (void*)strings != (void*)fs);
  CHECK((void*)strings == (void*)((char*)root + 8));
  r = Receiver(3);
  CHECK_EQ_HEX(root->table->GetStringServices(root, &r), QEL_E_INVALID_ARGUMENT);
  CHECK_EQ_HEX(gDeliverCalls, 0);

  /* A failing Deliver's code comes back unchanged. */
  r = Receiver(0);
  gDeliverResult = (Result)0xE0071234u;
  CHECK_EQ_HEX(root->table->GetStringServices(root, &r), 0xE0071234u);

  /* The facets answer for their own interface only. */
  uint32_t max = 77;
  CHECK(fs->table->Cast(fs, QEL_IID_FILE_SYSTEM_SERVICES, 3, &max) == fs);
  CHECK_EQ_HEX(max, 3);
  CHECK(fs->table->Cast(fs, QEL_IID_FILE_SYSTEM_SERVICES, 4, &max) == NULL);
  CHECK_EQ_HEX(max, 3);
  CHECK(fs->table->Cast(fs, QEL_IID_ROOT, 0, &max) == NULL);
  CHECK_EQ_HEX(max, 0);
  CHECK(fs->table->Cast(fs, QEL_IID_STRING_SERVICES, 0, NULL) == NULL);
  CHECK(strings->table->Cast(strings, QEL_IID_STRING_SERVICES, 2, &max) == strings);
  CHECK_EQ_HEX(max, 2);
  CHECK(strings->table->Cast(strings, QEL_IID_STRING_SERVICES, 3, &max) == NULL);
  CHECK(strings->table->Cast(strings, QEL_IID_ROOT, 0, &max) == NULL);
  CHECK_EQ_HEX(max, 0);

  /* The facets live in the root object: the same pointers each time. */
  r = Receiver(0);
  CHECK_EQ_HEX(root->table->GetFileSystemServices(root, &r), QEL_OK);
  CHECK(gDelivered == (void*)fs);
}

static void TestCreatingSlots(QelRootObject* root) {
  /* A creating slot refuses a too-high receiver version before allocating or delivering. */
  ObjectReceiver r = Receiver(2);
  CHECK_EQ_HEX(root->table->GetCompressionServices(root, &r), QEL_E_NOT_SUPPORTED);
  CHECK_EQ_HEX(root->table->CreateZipAppender(root, &r), QEL_E_NOT_SUPPORTED);
  CHECK_EQ_HEX(root->table->CreateExecutor(root, &r), QEL_E_NOT_SUPPORTED);
  CHECK_EQ_HEX(gAllocateCalls, 0);
  CHECK_EQ_HEX(gDeliverCalls, 0);
}

/* A host allocator that counts its blocks and can be told to fail with a code of its own. */
static int gHostLive;
static int gHostAllocations;
static int gHostFrees;
static Result gHostAllocateResult;
static Result HostAllocate(void** memory, uint32_t size, void* context) {
  (void)context;
  ++gHostAllocations;
  if (gHostAllocateResult < 0) return gHostAllocateResult;
  *memory = malloc(size);
  if (*memory == NULL) return QEL_E_OUT_OF_MEMORY;
  ++gHostLive;
  return QEL_OK;
}
static void HostFree(void* memory, void* context) {
  (void)context;
  ++gHostFrees;
  --gHostLive;
  free(memory);
}
static const AllocatorTable kHostAllocatorTable = {1, HostFree, HostAllocate};

/* The factory pattern as a host sees it, through a slot that allocates through the receiver
 * (5, a Blowfish encryptor) and one that always uses the library heap (11, an 8-bit regex). */
static void TestFactoryPattern(QelRootObject* root) {
  static const uint8_t kKey[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct {
    Result allocate, deliver, expected;
    int delivered, freed;
  } cases[] = {
      {(Result)0xE0075555u, QEL_OK, (Result)0xE0075555u, 0, 0}, /* Allocate's own code */
      {QEL_OK, (Result)0xE0071111u, (Result)0xE0071111u, 1, 1}, /* Deliver's own code, freed */
      {QEL_OK, (Result)0xA0072222u, (Result)0xA0072222u, 1, 1}, /* a warning is a failure too */
      {QEL_OK, 5, QEL_OK, 1, 0},                                 /* any success is taken */
  };
  for (unsigned i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    ObjectReceiver r = Receiver(1);
    r.allocator.table = &kHostAllocatorTable;
    gHostAllocations = gHostFrees = 0;
    gHostAllocateResult = cases[i].allocate;
    gDeliverResult = cases[i].deliver;
    CHECK_EQ_HEX(root->table->CreateBlowfishEncryptor(root, &r, kKey, 8), cases[i].expected);
    CHECK_EQ_HEX(gHostAllocations, 1);
    CHECK_EQ_HEX(gDeliverCalls, cases[i].delivered);
    CHECK_EQ_HEX(gHostFrees, cases[i].freed);
    if (cases[i].expected == QEL_OK && gDelivered != NULL) {
      QelBlowfishCipher* cipher = (QelBlowfishCipher*)gDelivered;
      cipher->table->Destroy(cipher, &r.allocator);
      CHECK_EQ_HEX(gHostFrees, 1);
    }
    CHECK_EQ_HEX(gHostLive, 0);
  }

  /* A null allocator table means the library heap, for creating and for Destroy alike. */
  ObjectReceiver r = Receiver(1);
  r.allocator.table = NULL;
  CHECK_EQ_HEX(root->table->CreateBlowfishDecryptor(root, &r, kKey, 8), QEL_OK);
  if (gDelivered != NULL) {
    QelBlowfishCipher* cipher = (QelBlowfishCipher*)gDelivered;
    cipher->table->Destroy(cipher, &r.allocator);
  }

  /* The regex slots ignore the receiver's allocator, also when Deliver refuses the object. */
  r = Receiver(1);
  r.allocator.table = &kHostAllocatorTable;
  gHostAllocations = 0;
  gDeliverResult = (Result)0xE0073333u;
  CHECK_EQ_HEX(root->table->CreateRegex8(root, &r, "a+", 2, 0), 0xE0073333u);
  CHECK_EQ_HEX(gHostAllocations, 0);
  r = Receiver(1);
  r.allocator.table = &kHostAllocatorTable;
  CHECK_EQ_HEX(root->table->CreateRegex8(root, &r, "a+", 2, 0), QEL_OK);
  CHECK_EQ_HEX(gHostAllocations, 0);
  if (gDelivered != NULL) {
    const ObjectAllocator libraryHeap = {NULL, NULL};
    QelRegex8* regex = (QelRegex8*)gDelivered;
    regex->table->Destroy(regex, &libraryHeap);
  }
}

int main(void) {
  CHECK_EQ_HEX(QelModuleInit(), QEL_OK);
  TestClassIds();
  TestReferenceCounting();
  QelClassId id = QEL_CLASS_ID_EXACT;
  QelRootObject* root = NULL;
  CHECK_EQ_HEX(GetQelObject(id, &root), QEL_OK);
  if (root != NULL) {
    TestCast(root);
    TestFacets(root);
    TestCreatingSlots(root);
    TestFactoryPattern(root);
    CHECK_EQ_HEX(root->table->Release(root), 0);
  }
  CHECK_EQ_HEX(QelModuleFinish(), QEL_OK);
  CHECK(on_norvel_dll_unload() == NULL);
  return CheckSummary("abi root");
}
