// Storage of the call trace and the armed faults. One lock guards both; tracing is off (and
// cheap) unless a test starts it.
#include "call_trace.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/nt_status.h"

namespace qelnt {
namespace {

// Records kept per trace; records past this many still add to gRecordCount but are not stored.
constexpr uint32_t kTraceCapacity = 4096;

// Guards the record array, the record count and the fault settings. The atomics let a call skip
// the lock when it is not traced and no fault is armed.
std::mutex gTraceLock;
std::atomic<bool> gTracing{false};
QelNtTraceRecord* gRecords = nullptr;
uint32_t gRecordCount = 0;

std::atomic<uint32_t> gIoCount{0};
std::atomic<uint32_t> gIoFailAt{0};  // absolute I/O number that fails, 0: none
NTSTATUS gIoFailStatus = 0;

std::atomic<bool> gCallFaultArmed{false};
char gCallFaultName[32];  // empty: any call
uint32_t gCallFaultRemaining = 0;  // calls to let pass before failing; 0 with gEvery: all
bool gCallFaultEvery = false;
NTSTATUS gCallFaultStatus = 0;

}  // namespace

TraceCall::TraceCall(const char* call) {
  // Every call of the stand-in makes one of these: fill only what Done copies, not the whole
  // name array.
  std::strncpy(record_.call, call, sizeof record_.call - 1);
  // strncpy leaves no terminator when the name fills the array, so the last byte is set here.
  record_.call[sizeof record_.call - 1] = 0;
  record_.name[0] = 0;
  record_.status = 0;
  record_.access = record_.share = record_.disposition = record_.options = QEL_NT_TRACE_NONE;
  record_.infoClass = record_.length = QEL_NT_TRACE_NONE;
}

void TraceCall::Name(const UNICODE_STRING* name) {
  if (name == nullptr || name->Buffer == nullptr) return;
  // Length counts bytes, so an odd length drops its final byte: Length 7 copies 3 units.
  Name(name->Buffer, name->Length / 2);
}

void TraceCall::Name(const WCHAR* text, size_t n) {
  if (text == nullptr) return;
  // Longer names are cut short to leave room for the terminator.
  if (n > QEL_NT_TRACE_NAME_CHARS - 1) n = QEL_NT_TRACE_NAME_CHARS - 1;
  std::memcpy(record_.name, text, n * sizeof(WCHAR));
  record_.name[n] = 0;
}

void TraceCall::CountIo() {
  // Numbers start at 1, so a 0 in gIoFailAt can mean that no fault is armed.
  uint32_t number = gIoCount.fetch_add(1) + 1;
  if (gIoFailAt.load() == 0) return;  // the common case takes no lock
  std::lock_guard<std::mutex> lock(gTraceLock);
  // Re-checked under the lock because QelNtTest_ClearFaults may have cleared it since the unlocked
  // load. With gIoCount at 10, QelNtTest_FailIoAt(2, s) sets 12. The next two counted I/Os get 11
  // and 12, and only the second takes s. The fault fires once and is cleared here.
  if (gIoFailAt.load() != 0 && number == gIoFailAt.load()) {
    gIoFailAt.store(0);
    ioFault_ = true;
    ioStatus_ = gIoFailStatus;
  }
}

bool TraceCall::Faulted(NTSTATUS* status) {
  // An I/O fault from CountIo wins over a call fault, which is why CountIo must run first.
  if (ioFault_) {
    *status = ioStatus_;
    return true;
  }
  if (!gCallFaultArmed.load()) return false;
  std::lock_guard<std::mutex> lock(gTraceLock);
  if (!gCallFaultArmed.load()) return false;
  // An empty name matches every call; otherwise only a call whose traced name equals it.
  if (gCallFaultName[0] != 0 && std::strcmp(gCallFaultName, record_.call) != 0) return false;
  if (gCallFaultEvery) {
    *status = gCallFaultStatus;
    return true;
  }
  // A counted fault lets n - 1 matching calls pass. With n = 3 the first two pass, and the third
  // fails and disarms the fault.
  if (--gCallFaultRemaining != 0) return false;
  gCallFaultArmed.store(false);
  *status = gCallFaultStatus;
  return true;
}

NTSTATUS TraceCall::Done(NTSTATUS status) {
  if (!gTracing.load()) return status;
  record_.status = status;
  std::lock_guard<std::mutex> lock(gTraceLock);
  if (gTracing.load()) {
    // Once the array is full, or calloc failed, the record is dropped but still counted.
    // QelNtTest_TraceCount can then exceed what QelNtTest_GetTraceRecord returns.
    if (gRecords != nullptr && gRecordCount < kTraceCapacity) gRecords[gRecordCount] = record_;
    ++gRecordCount;
  }
  return status;
}

}  // namespace qelnt

using namespace qelnt;

void QelNtTest_StartTrace(void) {
  std::lock_guard<std::mutex> lock(gTraceLock);
  // The array is allocated on the first start and reused by later traces; each start empties it by
  // resetting the count.
  if (gRecords == nullptr)
    gRecords = static_cast<QelNtTraceRecord*>(std::calloc(kTraceCapacity, sizeof(QelNtTraceRecord)));
  gRecordCount = 0;
  gTracing.store(true);
}

// Done reads gTracing both before and under the lock, so a call finishing after this records
// nothing.
void QelNtTest_StopTrace(void) { gTracing.store(false); }

uint32_t QelNtTest_TraceCount(void) {
  std::lock_guard<std::mutex> lock(gTraceLock);
  return gRecordCount;
}

int QelNtTest_GetTraceRecord(uint32_t index, QelNtTraceRecord* record) {
  std::lock_guard<std::mutex> lock(gTraceLock);
  // The index is bounded by the capacity as well as the count, because the count keeps growing
  // past the stored records.
  if (record == nullptr || gRecords == nullptr || index >= gRecordCount ||
      index >= kTraceCapacity)
    return 0;
  *record = gRecords[index];
  return 1;
}

void QelNtTest_FailIoAt(uint32_t n, NTSTATUS status) {
  std::lock_guard<std::mutex> lock(gTraceLock);
  // n counts from the present I/O total, so n = 1 fails the next counted read or write and n = 0
  // disarms.
  gIoFailAt.store(n == 0 ? 0 : gIoCount.load() + n);
  gIoFailStatus = status;
}

uint32_t QelNtTest_IoCount(void) { return gIoCount.load(); }

void QelNtTest_FailCall(const char* call, uint32_t n, NTSTATUS status) {
  std::lock_guard<std::mutex> lock(gTraceLock);
  std::memset(gCallFaultName, 0, sizeof gCallFaultName);
  if (call != nullptr) std::strncpy(gCallFaultName, call, sizeof gCallFaultName - 1);
  // n = 0 arms a fault that every matching call takes until QelNtTest_ClearFaults.
  gCallFaultEvery = n == 0;
  gCallFaultRemaining = n;
  gCallFaultStatus = status;
  gCallFaultArmed.store(true);
}

void QelNtTest_ClearFaults(void) {
  std::lock_guard<std::mutex> lock(gTraceLock);
  gIoFailAt.store(0);
  // Both kinds of fault are disarmed at once; tracing and the I/O counter are left as they are.
  gCallFaultArmed.store(false);
}
