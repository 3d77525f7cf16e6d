// Mapped views of a file stream: the mapping arithmetic (allocation granularity, a 128 MiB cap
// per view, the end-of-file flag), section reuse, and the view objects.
#include <atomic>

#include "fs/file_stream.h"
#include "fs/mapped_view.h"
#include "module/heap.h"
#include "platform/nt_file.h"
#include "platform/nt_section.h"
#include "platform/nt_status.h"

namespace qel {

namespace {

constexpr uint32_t kMaxView = 0x8000000;  // 128 MiB
constexpr NTSTATUS kStatusNotMappedData = QEL_NTSTATUS(0xC0000088);

// Page size and allocation granularity, learnt once per process (racing threads store the
// same values).
std::atomic<uint32_t> gPageSize{0};
std::atomic<uint32_t> gGranularity{0};

Result LearnMemoryLayout() {
  if (gGranularity.load() != 0) return QEL_OK;
  SYSTEM_BASIC_INFORMATION info{};
  NTSTATUS status = ZwQuerySystemInformation(SystemBasicInformation, &info, sizeof info, nullptr);
  if (!NT_SUCCESS(status)) return ResultFromNtStatus(status);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
  uint32_t page = *reinterpret_cast<const uint32_t*>(bytes + 8);
  uint32_t granularity = *reinterpret_cast<const uint32_t*>(bytes + 24);
  if (page == 0 || granularity == 0) return QEL_FAIL(QEL_E_MALFORMED);
  gPageSize.store(page);
  gGranularity.store(granularity);
  return QEL_OK;
}

class FileView final : public IMappedView {
 public:
  void* Cast(uint32_t id, uint32_t version, uint32_t* maxVersion) override {
    const InterfaceOffer offer{kId, kMaxVersion, static_cast<IMappedView*>(this)};
    return CastAmong(&offer, 1, id, version, maxVersion);
  }
  Result Flush() override {
    PVOID address = base;
    SIZE_T size = viewSize;
    IO_STATUS_BLOCK io{};
    NTSTATUS status = ZwFlushVirtualMemory(NtCurrentProcess(), &address, &size, &io);
    if (NT_SUCCESS(status) || status == kStatusNotMappedData) return QEL_OK;
    return ResultFromNtStatus(status);
  }
  // Releases the view: a writable one is flushed first; the owner learns that one view fewer
  // holds its section.
  Result Destroy() override {
    if (!readOnly) (void)Flush();
    NTSTATUS status = ZwUnmapViewOfSection(NtCurrentProcess(), base);
    static_cast<FileStream*>(owner)->ViewReleased();
    HeapDelete(this);
    return NT_SUCCESS(status) ? QEL_OK : ResultFromNtStatus(status);
  }
  void DestructorEntry() override {}
};

}  // namespace

Result FileStream::MapView(uint64_t offset, uint32_t length, const ObjectReceiver* receiver,
                           uint32_t readOnly) {
  QEL_TRY(LearnMemoryLayout());
  const uint32_t page = gPageSize.load();
  const uint32_t granularity = gGranularity.load();

  // The view starts at the granularity boundary at or below the offset (low word only).
  uint64_t viewStart = (offset & ~uint64_t{0xFFFFFFFF}) |
                       (static_cast<uint32_t>(offset) / granularity * granularity);
  uint32_t lead = static_cast<uint32_t>(offset - viewStart);
  uint32_t wanted = 0;
  if (length != 0) {
    uint64_t widened = uint64_t{length} + lead;
    wanted = length > kMaxView || widened > kMaxView ? kMaxView : static_cast<uint32_t>(widened);
  }
  uint64_t fileSize = 0;
  QEL_TRY(GetSize(&fileSize));
  if (offset >= fileSize) return QEL_FAIL(QEL_E_END_OF_DATA);
  if (receiver == nullptr || receiver->table == nullptr || receiver->version >= 2) {
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  }
  uint32_t viewSize = length == 0 ? kMaxView
                                  : static_cast<uint32_t>((uint64_t{wanted} + page - 1) / page * page);
  uint64_t remainder = fileSize - viewStart;
  bool reachesEnd = remainder <= 0xFFFFFFFFu && remainder <= viewSize;
  if (reachesEnd) viewSize = static_cast<uint32_t>(remainder);

  // A section is reused while it covers the range and has the protection needed.
  if (section_ != nullptr && viewStart + viewSize > sectionSize_) QEL_TRY(CloseSection());
  bool protectReadOnly = !CanWrite() || readOnly != 0;
  ULONG protection = protectReadOnly ? PAGE_READONLY : PAGE_READWRITE;
  if (section_ == nullptr || (sectionReadOnly_ && !protectReadOnly)) {
    HANDLE section = nullptr;
    NTSTATUS status = ZwCreateSection(&section, SECTION_ALL_ACCESS, nullptr, nullptr, protection,
                                      SEC_COMMIT, file_);
    if (!NT_SUCCESS(status)) return ResultFromNtStatus(status);
    (void)CloseSection();
    section_ = section;
    sectionReadOnly_ = protectReadOnly;
    sectionSize_ = fileSize;
  }

  FileView* view = HeapNew<FileView>();
  if (view == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  PVOID base = nullptr;
  LARGE_INTEGER sectionOffset;
  sectionOffset.QuadPart = static_cast<int64_t>(viewStart);
  SIZE_T mappedSize = viewSize;
  NTSTATUS status = ZwMapViewOfSection(section_, NtCurrentProcess(), &base, 0, 0, &sectionOffset,
                                       &mappedSize, ViewUnmap, 0, protection);
  if (!NT_SUCCESS(status)) {
    HeapDelete(view);
    return ResultFromNtStatus(status);
  }
  view->base = static_cast<uint8_t*>(base);
  view->requestedOffset = offset;
  view->viewStart = viewStart;
  view->viewSize = viewSize;
  view->usableLength = UsableViewLength(viewStart, viewSize, offset, length);
  view->reachesEnd = reachesEnd ? 1 : 0;
  view->readOnly = protectReadOnly ? 1 : 0;
  view->owner = this;
  // The view is counted before delivery, since a failed delivery releases it again, and one
  // more hold is taken meanwhile: that release must not drop the count to 0 and close the
  // section, which stays for the next call.
  viewCount_ += 2;
  Result r = DeliverView(view, receiver);
  --viewCount_;
  return r;
}

}  // namespace qel
