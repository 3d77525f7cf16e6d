// Interface 1 of the root object: reference counting, Cast, and the seventeen operations.
// The operations hold no state; facets are handed out without adding a reference, and the
// creating operations delegate to the subsystems that own their objects.
#include "module/root_object.h"

#include "crypto/blowfish_cipher.h"
#include "crypto/rsa_private_key.h"
#include "crypto/rsa_public_key.h"
#include "module/object_model.h"
#include "module/result.h"
#include "regex/regex_factories.h"

namespace qel {

namespace {

constexpr uint32_t kFileSystemFacetMaxVersion = QEL_FILE_SYSTEM_SERVICES_MAX_VERSION;
constexpr uint32_t kStringFacetMaxVersion = QEL_STRING_SERVICES_MAX_VERSION;

RootObject* RootOf(QelRootObject* self) { return reinterpret_cast<RootObject*>(self); }

void RootDestructorEntry(QelRootObject*) {
  // Hosts never call the destructor entry; the object is destroyed by the last Release.
}

uint32_t RootAddRef(QelRootObject*) {
  AddRootReference();
  return 2;  // carries no count, by contract
}

uint32_t RootRelease(QelRootObject* self) { return ReleaseRoot(RootOf(self)); }

void* RootCast(QelRootObject* self, uint32_t id, uint32_t version, uint32_t* maxVersion) {
  const InterfaceOffer offer{QEL_IID_ROOT, QEL_ROOT_MAX_VERSION, self};
  return CastAmong(&offer, 1, id, version, maxVersion);
}

// Hands out one of the root's own facets. The facet lives as long as the root object, so no
// reference is added and nothing needs destroying when Deliver fails.
Result DeliverFacet(const ObjectReceiver* receiver, uint32_t maxVersion, void* facet) {
  if (receiver == nullptr || receiver->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (receiver->version > maxVersion) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  Result r = receiver->table->Deliver(facet, receiver->context);
  return r < 0 ? r : QEL_OK;
}

Result GetFileSystemServices(QelRootObject* self, const ObjectReceiver* receiver) {
  return DeliverFacet(receiver, kFileSystemFacetMaxVersion, &RootOf(self)->fileSystemTable);
}

Result GetStringServices(QelRootObject* self, const ObjectReceiver* receiver) {
  return DeliverFacet(receiver, kStringFacetMaxVersion, &RootOf(self)->stringTable);
}

// Slots 5 to 9: ciphers and keys, made through the receiver's allocator.
Result CreateBlowfishEncryptor(QelRootObject*, const ObjectReceiver* receiver, const uint8_t* key,
                               uint32_t keyLength) {
  return crypto::CreateBlowfishCipher(receiver, key, keyLength, crypto::CipherDirection::kEncrypt);
}
Result CreateBlowfishDecryptor(QelRootObject*, const ObjectReceiver* receiver, const uint8_t* key,
                               uint32_t keyLength) {
  return crypto::CreateBlowfishCipher(receiver, key, keyLength, crypto::CipherDirection::kDecrypt);
}
Result CreateRsaPublicKeyFromBytes(QelRootObject*, const ObjectReceiver* receiver,
                                   const uint8_t* exponent, uint32_t exponentLength,
                                   const uint8_t* modulus, uint32_t modulusLength) {
  return crypto::CreateRsaPublicKeyFromBytes(receiver, exponent, exponentLength, modulus,
                                             modulusLength);
}
Result CreateRsaPublicKey(QelRootObject*, const ObjectReceiver* receiver, uint32_t exponent,
                          const uint8_t* modulus, uint32_t modulusLength) {
  return crypto::CreateRsaPublicKey(receiver, exponent, modulus, modulusLength);
}
Result CreateRsaPrivateKey(QelRootObject*, const ObjectReceiver* receiver,
                           const uint8_t* privateExponent, uint32_t privateExponentLength,
                           const uint8_t* modulus, uint32_t modulusLength) {
  return crypto::CreateRsaPrivateKey(receiver, privateExponent, privateExponentLength, modulus,
                                     modulusLength);
}

// Slots 10 and 11: regular expressions, always on the library heap.
Result CreateRegex16(QelRootObject*, const ObjectReceiver* receiver, const QelChar16* pattern,
                     uint32_t patternLength, uint32_t options) {
  return regex::CreateRegex16(receiver, pattern, patternLength, options);
}
Result CreateRegex8(QelRootObject*, const ObjectReceiver* receiver, const char* pattern,
                    uint32_t patternLength, uint32_t options) {
  return regex::CreateRegex8(receiver, pattern, patternLength, options);
}

// Creating operations whose subsystems are not built yet. The receiver version is still
// checked first, as every creating operation does before anything else: every object the root
// creates has maximum version 1.
Result UnbuiltCreator(QelRootObject*, const ObjectReceiver* receiver, ...) {
  if (receiver != nullptr && receiver->version > 1) return QEL_FAIL(QEL_E_NOT_SUPPORTED);
  return QEL_E_NOT_IMPLEMENTED;
}
// Acting operations whose subsystems are not built yet.
Result UnbuiltAction(QelRootObject*, ...) { return QEL_E_NOT_IMPLEMENTED; }

// A table entry of the right type for a slot that is not built. The callee ignores arguments
// it does not read, which cdecl allows: the caller removes them.
template <class Fn>
Fn Unbuilt() {
  return reinterpret_cast<Fn>(&UnbuiltCreator);
}
template <class Fn>
Fn UnbuiltActing() {
  return reinterpret_cast<Fn>(&UnbuiltAction);
}

}  // namespace

extern const QelRootObjectTable kRootObjectTable;
const QelRootObjectTable kRootObjectTable = {
    .Destructor = RootDestructorEntry,
    .AddRef = RootAddRef,
    .Release = RootRelease,
    .Cast = RootCast,
    .GetCompressionServices = Unbuilt<decltype(QelRootObjectTable::GetCompressionServices)>(),
    .GetFileSystemServices = GetFileSystemServices,
    .GetStringServices = GetStringServices,
    .CreateXmlWriter = Unbuilt<decltype(QelRootObjectTable::CreateXmlWriter)>(),
    .CreateBlowfishEncryptor = CreateBlowfishEncryptor,
    .CreateBlowfishDecryptor = CreateBlowfishDecryptor,
    .CreateRsaPublicKeyFromBytes = CreateRsaPublicKeyFromBytes,
    .CreateRsaPublicKey = CreateRsaPublicKey,
    .CreateRsaPrivateKey = CreateRsaPrivateKey,
    .CreateRegex16 = CreateRegex16,
    .CreateRegex8 = CreateRegex8,
    .CreateZipAppender = Unbuilt<decltype(QelRootObjectTable::CreateZipAppender)>(),
    .GetSharedExecutor = Unbuilt<decltype(QelRootObjectTable::GetSharedExecutor)>(),
    .AwaitOutcome = UnbuiltActing<decltype(QelRootObjectTable::AwaitOutcome)>(),
    .ParseXml = UnbuiltActing<decltype(QelRootObjectTable::ParseXml)>(),
    .OpenPredefinedKey = UnbuiltActing<decltype(QelRootObjectTable::OpenPredefinedKey)>(),
    .CreateExecutor = Unbuilt<decltype(QelRootObjectTable::CreateExecutor)>(),
};

}  // namespace qel
