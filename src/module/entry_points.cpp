// The four exported functions of libqel.so.
#include <qel/qel.h>

#include "module/result.h"
#include "module/root_object.h"
#include "platform/sysx.h"

namespace {

// Class-id check: the versioned form (first twelve bytes fixed, the last four a big-endian
// version of at most 10) is tried first, so a matching prefix with too high a version is
// refused even where the exact form would match; otherwise all sixteen bytes must be exact.
bool ClassIdAccepted(const QelClassId& id) {
  if (id.words[0] == QEL_CLASS_ID_VERSIONED_PREFIX0 && id.words[1] == QEL_CLASS_ID_VERSIONED_PREFIX1 &&
      id.words[2] == QEL_CLASS_ID_VERSIONED_PREFIX2) {
    return __builtin_bswap32(id.words[3]) <= QEL_CLASS_ID_MAX_VERSION;
  }
  const QelClassId exact = QEL_CLASS_ID_EXACT;
  return id.words[0] == exact.words[0] && id.words[1] == exact.words[1] &&
         id.words[2] == exact.words[2] && id.words[3] == exact.words[3];
}

// The internal receiver through which GetQelObject hands the root to its caller.
Result DeliverToOut(void* object, void* context) {
  if (context == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  *static_cast<QelRootObject**>(context) = static_cast<QelRootObject*>(object);
  return QEL_OK;
}
const ReceiverTable kOutReceiverTable = {1, DeliverToOut};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) Result QelModuleInit(void) {
  Result r = InternalInitializeQelSysDll();
  if (r < 0) return r;
  r = QelEnvironment::InitializeEnvironment();
  if (r < 0) {
    (void)InternalDestroyQelSysDll();
    return r;
  }
  return QEL_OK;
}

__attribute__((visibility("default"))) Result QelModuleFinish(void) {
  QelEnvironment::DestroyEnvironment();
  (void)InternalDestroyQelSysDll();
  return QEL_OK;
}

__attribute__((visibility("default"))) Result GetQelObject(QelClassId classId,
                                                           QelRootObject** out) {
  if (!ClassIdAccepted(classId)) return QEL_FAIL(QEL_E_NOT_SUPPORTED);
  qel::RootObject* root = nullptr;
  QEL_TRY(qel::AcquireRoot(&root));
  auto* pointer = reinterpret_cast<QelRootObject*>(&root->rootTable);
  Result r = kOutReceiverTable.Deliver(pointer, out);
  if (r < 0) {
    qel::ReleaseRoot(root);
    return r;
  }
  return QEL_OK;
}

}  // extern "C"
