// The window stream.
#include "fs/window_stream.h"

#include "fs/mapped_view.h"
#include "module/heap.h"

namespace qel {

namespace {

// A view of the underlying stream presented with offsets relative to the window.
class WindowView final : public IMappedView {
 public:
  // The view does not own the underlying view's memory; it forwards to it and presents
  // window-relative offsets.
  explicit WindowView(IMappedView* inner) : inner_(inner) {}
  void* Cast(uint32_t id, uint32_t version, uint32_t* maxVersion) override {
    const InterfaceOffer offer{kId, kMaxVersion, static_cast<IMappedView*>(this)};
    return CastAmong(&offer, 1, id, version, maxVersion);
  }
  Result Flush() override { return inner_->Flush(); }
  // Releases the underlying view first and then frees this wrapper, returning the underlying
  // result.
  Result Destroy() override {
    Result r = inner_->Destroy();
    HeapDelete(this);
    return r;
  }
  void DestructorEntry() override {}

 private:
  IMappedView* inner_;
};


}  // namespace

// An end before the start is raised to the start, so the window is empty rather than negative.
WindowStream::WindowStream(IStream* underlying, uint64_t start, uint64_t end)
    : underlying_(underlying), start_(start), end_(end < start ? start : end) {}

WindowStream::~WindowStream() {
  if (ownsUnderlying_) underlying_->Destroy(&kLibraryHeap);
}

Result WindowStream::WindowSize(uint64_t* size) {
  // A cachedSize_ of all ones means not yet measured; the underlying size is read once. For
  // example, start 100, end 500 and an underlying size of 300 give effectiveEnd_ 300 and
  // windowSize_ 200.
  if (cachedSize_ == ~uint64_t{0}) {
    uint64_t underlyingSize = 0;
    QEL_TRY(underlying_->GetSize(&underlyingSize));
    cachedSize_ = underlyingSize;
    effectiveEnd_ = end_ < underlyingSize ? end_ : underlyingSize;
    windowSize_ = effectiveEnd_ < start_ ? 0 : effectiveEnd_ - start_;
  }
  *size = windowSize_;
  return QEL_OK;
}

Result WindowStream::GetSize(uint64_t* size) {
  if (size == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return WindowSize(size);
}

Result WindowStream::Cut(uint64_t offset, uint32_t n, uint32_t* cutN, bool* wasCut) {
  uint64_t size = 0;
  QEL_TRY(WindowSize(&size));
  *wasCut = false;
  *cutN = n;
  // Trims a request to the window. With size 200, offset 150 and n 100, cutN becomes 50 and wasCut
  // is true; any offset of 200 or more gives cutN 0.
  if (offset >= size) {
    *cutN = 0;
    *wasCut = true;
  } else if (n > size - offset) {
    *cutN = static_cast<uint32_t>(size - offset);
    *wasCut = true;
  }
  return QEL_OK;
}

Result WindowStream::ReadAt(uint64_t offset, void* buffer, uint32_t n, uint32_t* count) {
  // An offset with the top bit set is refused before any size lookup; n = 0 then succeeds without
  // touching the underlying stream.
  if (static_cast<int64_t>(offset) < 0) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (count != nullptr) *count = 0;
  if (n == 0) return QEL_OK;
  uint32_t cutN = 0;
  bool wasCut = false;
  QEL_TRY(Cut(offset, n, &cutN, &wasCut));
  if (cutN == 0) return QEL_FAIL(QEL_E_END_OF_DATA);
  uint32_t got = 0;
  Result r = underlying_->ReadAt(start_ + offset, buffer, cutN, &got);
  if (count != nullptr) *count = got;
  // A request that ran past the window is a short read even when the underlying stream
  // delivered all of the cut part.
  if (wasCut && r == QEL_OK) return count != nullptr ? QEL_S_SHORT_READ : QEL_FAIL(QEL_E_END_OF_DATA);
  // A short read without a count pointer is refused, because the caller could not learn how many
  // bytes came.
  if (r == QEL_S_SHORT_READ && count == nullptr) return QEL_FAIL(QEL_E_END_OF_DATA);
  return r;
}

Result WindowStream::WriteAt(uint64_t offset, const void* buffer, uint32_t n, uint32_t* count) {
  if (static_cast<int64_t>(offset) < 0) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (count != nullptr) *count = 0;
  if (n == 0) return QEL_OK;
  uint32_t cutN = 0;
  bool wasCut = false;
  QEL_TRY(Cut(offset, n, &cutN, &wasCut));
  if (cutN == 0) return QEL_FAIL(QEL_E_END_OF_DATA);
  // The count pointer goes through unchanged, so a write cut at the window's end reports only the
  // cut length.
  return underlying_->WriteAt(start_ + offset, buffer, cutN, count);
}

Result WindowStream::MapView(uint64_t offset, uint32_t length, const ObjectReceiver* receiver,
                             uint32_t readOnly) {
  uint64_t size = 0;
  QEL_TRY(WindowSize(&size));
  // Length 0 asks for everything from the offset, which must fit in 32 bits, so windows of
  // 0xFFFFFFFF bytes or more refuse it.
  if (length == 0 && size >= 0xFFFFFFFFu) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (offset >= size) return QEL_FAIL(QEL_E_END_OF_DATA);
  if (receiver == nullptr || receiver->version >= 2) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  uint64_t rest = size - offset;
  // For example, size 200, offset 150 and length 0 or 80 give wanted 50; length 30 stays 30.
  uint32_t wanted = length == 0 || length > rest ? static_cast<uint32_t>(rest) : length;

  IMappedView* inner = nullptr;
  ObjectReceiver innerReceiver{&kKeepViewReceiverTable, &inner, 1, {nullptr, nullptr}};
  QEL_TRY(underlying_->MapView(start_ + offset, wanted, &innerReceiver, readOnly));
  WindowView* view = HeapNew<WindowView>(inner);
  if (view == nullptr) {
    (void)inner->Destroy();
    return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  }
  view->base = inner->base;
  view->requestedOffset = offset;
  view->viewStart = inner->viewStart - start_;  // may lie before the window: offsets wrap alike
  view->viewSize = inner->viewSize;
  // The usable length is capped by wanted so the view never exposes bytes past the window's end.
  uint32_t usable = inner->usableLength < wanted ? inner->usableLength : wanted;
  view->usableLength = usable;
  // The view reaches the end when the usable bytes end exactly at the window size, not at the
  // underlying stream's end.
  view->reachesEnd = offset + usable == size ? 1 : 0;
  view->readOnly = inner->readOnly;
  view->owner = static_cast<IStream*>(this);
  return DeliverView(view, receiver);
}

IStreamSerialization* WindowStream::UnderlyingSerialization() {
  // Null when the underlying stream offers no serialisation facet at version 1; CanSave then
  // answers 0 and Save fails.
  return static_cast<IStreamSerialization*>(
      underlying_->Cast(QEL_IID_STREAM_SERIALIZATION, 1, nullptr));
}

uint8_t WindowStream::CanSave(uint32_t argument) {
  IStreamSerialization* s = UnderlyingSerialization();
  return s != nullptr ? s->CanSave(argument) : 0;
}

Result WindowStream::Save(IStream* target, IHandleTransfer* transfer) {
  IStreamSerialization* s = UnderlyingSerialization();
  if (s == nullptr) return QEL_FAIL(QEL_E_CANNOT_SAVE);
  uint64_t size = 0;
  // Measuring first fills the cached fields, so the five values written below are the measured
  // ones.
  QEL_TRY(WindowSize(&size));
  QEL_TRY(WriteLe(target, kStreamTagWindow, 2));
  QEL_TRY(s->Save(target, transfer));
  // The five fields follow the underlying stream's saved form, each as 8 little-endian bytes.
  for (uint64_t v : {start_, end_, effectiveEnd_, cachedSize_, windowSize_}) {
    QEL_TRY(WriteLe(target, v, 8));
  }
  return QEL_OK;
}

Result WindowStream::Load(IStream* source, IHandleTransfer* /*transfer*/) {
  uint64_t v[5];
  // Reads only the five fields, in the order Save writes them; neither the kind tag nor the
  // underlying stream's form is read here.
  for (uint64_t& value : v) QEL_TRY(ReadLe(source, &value, 8));
  start_ = v[0];
  end_ = v[1];
  effectiveEnd_ = v[2];
  cachedSize_ = v[3];
  windowSize_ = v[4];
  return QEL_OK;
}

}  // namespace qel
