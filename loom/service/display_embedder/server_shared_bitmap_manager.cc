/*
 * Maps mailboxes to reference-counted bitmap memory and hands out views of it once the requested
 * size is known to fit. Both registering methods wrap their memory in a SharedBitmapData and
 * refuse an id already in use, so an entry stays as it is until its id is deleted. Each view holds
 * its own reference to the data. The map has no lock, so calls must not overlap.
 */
#include "loom/service/display_embedder/server_shared_bitmap_manager.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/base/hash/hash.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/strings/string_number_conversions.h"
#include "platform/base/trace_event/memory_allocator_dump.h"
#include "platform/base/trace_event/process_memory_dump.h"
#include "platform/frame/resources/resource_format_utils.h"

namespace loom {

// One registered bitmap: memory the service owns or a client's mapping.
class SharedBitmapData : public base::RefCounted<SharedBitmapData> {
 public:
  virtual const void* memory() const = 0;
  virtual size_t size() const = 0;
  virtual const base::UnguessableToken& tracing_id() const = 0;

 protected:
  // The destructor is not public, so an object goes only when its last reference does.
  friend class base::RefCounted<SharedBitmapData>;
  virtual ~SharedBitmapData() = default;
};

namespace {

class LocalSharedBitmapData : public SharedBitmapData {
 public:
  // An SkBitmap carries no tracing id, so one is made here and kept for life; repeated dumps then
  // name the same memory.
  explicit LocalSharedBitmapData(SkBitmap bitmap)
      : bitmap_(std::move(bitmap)), tracing_id_(base::UnguessableToken::Create()) {}

  const void* memory() const override { return bitmap_.getPixels(); }
  size_t size() const override { return bitmap_.computeByteSize(); }
  const base::UnguessableToken& tracing_id() const override { return tracing_id_; }

 private:
  ~LocalSharedBitmapData() override = default;

  const SkBitmap bitmap_;
  const base::UnguessableToken tracing_id_;
};

class ChildSharedBitmapData : public SharedBitmapData {
 public:
  explicit ChildSharedBitmapData(base::ReadOnlySharedMemoryMapping mapping)
      : mapping_(std::move(mapping)) {}

  const void* memory() const override { return mapping_.memory(); }
  size_t size() const override { return mapping_.size(); }
  // The mapping's own id, so dumps of the same shared memory elsewhere can be matched with this
  // one.
  const base::UnguessableToken& tracing_id() const override { return mapping_.guid(); }

 private:
  ~ChildSharedBitmapData() override = default;

  const base::ReadOnlySharedMemoryMapping mapping_;
};

// Pixels that stay valid while this object lives, whatever happens to the registration.
class ManagedSharedBitmap : public SharedBitmap {
 public:
  // The base is initialised before `data_`, so the pointer is read before `data` is moved from.
  // The const_cast only satisfies the base's signature: a client's mapping is read-only and must
  // not be written through this pointer.
  explicit ManagedSharedBitmap(base::scoped_refptr<SharedBitmapData> data)
      : SharedBitmap(static_cast<uint8_t*>(const_cast<void*>(data->memory()))),
        data_(std::move(data)) {}

 private:
  const base::scoped_refptr<SharedBitmapData> data_;
};

// Bytes a `size` bitmap of `format` takes; none on overflow.
std::optional<size_t> BitmapByteSize(const gfx::Size& size, ResourceFormat format) {
  // Rows round up to whole bytes: 100 pixels of 32 bits are 3200 bits, or 400 bytes, and 100 such
  // rows take 40000. Both dimensions must be positive; a negative width would turn into a huge
  // unsigned one.
  const uint64_t bits = static_cast<uint64_t>(size.width()) * BitsPerPixel(format);
  const uint64_t row_bytes = bits / 8 + (bits % 8 ? 1 : 0);
  const uint64_t height = static_cast<uint64_t>(size.height());
  // Divides instead of multiplying, so the test itself cannot overflow; a height of zero would
  // divide by zero.
  if (row_bytes > std::numeric_limits<size_t>::max() / height) return std::nullopt;
  return static_cast<size_t>(row_bytes * height);
}

}  // namespace

size_t ServerSharedBitmapManager::MailboxHash::operator()(const gpu::Mailbox& id) const {
  return base::FastHash(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(id.name.data()), id.name.size()));
}

ServerSharedBitmapManager::ServerSharedBitmapManager() { handle_map_.max_load_factor(1.0f); }

ServerSharedBitmapManager::~ServerSharedBitmapManager() = default;

std::unique_ptr<SharedBitmap> ServerSharedBitmapManager::GetSharedBitmapFromId(
    const gfx::Size& size, ResourceFormat format, const gpu::Mailbox& id) {
  auto it = handle_map_.find(id);
  if (it == handle_map_.end()) return nullptr;
  // Has to come before BitmapByteSize, which relies on positive dimensions.
  if (size.width() <= 0 || size.height() <= 0) return nullptr;
  const std::optional<size_t> byte_size = BitmapByteSize(size, format);
  if (!byte_size) return nullptr;
  const base::scoped_refptr<SharedBitmapData>& data = it->second;
  // Larger memory than needed is accepted. The size comes from the request, so without this check
  // a reader could run past the end of the registration.
  if (data->size() < *byte_size) return nullptr;
  if (!data->memory()) return nullptr;
  // Copies the reference out of the map entry, so erasing the entry later leaves the view's memory
  // in place.
  return std::make_unique<ManagedSharedBitmap>(data);
}

base::UnguessableToken ServerSharedBitmapManager::GetSharedBitmapTracingGUIDFromId(
    const gpu::Mailbox& id) {
  auto it = handle_map_.find(id);
  return it == handle_map_.end() ? base::UnguessableToken() : it->second->tracing_id();
}

bool ServerSharedBitmapManager::LocalAllocatedSharedBitmap(SkBitmap bitmap,
                                                           const gpu::Mailbox& id) {
  if (handle_map_.contains(id)) return false;
  handle_map_.emplace(id, base::MakeRefCounted<LocalSharedBitmapData>(std::move(bitmap)));
  return true;
}

bool ServerSharedBitmapManager::ChildAllocatedSharedBitmap(
    base::ReadOnlySharedMemoryMapping mapping, const gpu::Mailbox& id) {
  // The mapping was taken by value, so a refused one is released on return and the earlier
  // registration is untouched.
  if (handle_map_.contains(id) || !mapping.IsValid()) return false;
  handle_map_.emplace(id, base::MakeRefCounted<ChildSharedBitmapData>(std::move(mapping)));
  return true;
}

void ServerSharedBitmapManager::ChildDeletedSharedBitmap(const gpu::Mailbox& id) {
  // Drops only the map's reference; an unknown id is ignored.
  handle_map_.erase(id);
}

bool ServerSharedBitmapManager::OnMemoryDump(const base::trace_event::MemoryDumpArgs& args,
                                             base::trace_event::ProcessMemoryDump* pmd) {
  for (const auto& [id, data] : handle_map_) {
    // Two hex digits per byte of the id give each entry a dump name of its own.
    const std::string dump_name = "sharedbitmap/" + base::HexEncode(id.name.data(), id.name.size());
    base::trace_event::MemoryAllocatorDump* dump = pmd->CreateAllocatorDump(dump_name);
    // Stops at the first dump that cannot be made; those already added stay in `pmd`.
    if (!dump) return false;
    dump->AddScalar(base::trace_event::MemoryAllocatorDump::kNameSize,
                    base::trace_event::MemoryAllocatorDump::kUnitsBytes, data->size());
    pmd->CreateSharedMemoryOwnershipEdge(dump->guid(), data->tracing_id(), /*importance=*/0);
  }
  return true;
}

}  // namespace loom
