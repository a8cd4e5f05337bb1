#ifndef PLATFORM_SKIA_GPU_OP_LIST_H_
#define PLATFORM_SKIA_GPU_OP_LIST_H_

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

class SkCanvas;

namespace skia_gpu {

// Canvas operations in the order they were added, each replayable onto any canvas. A frame
// records hundreds of them: they are kept one after another in a few large blocks, so that adding
// one costs no allocation of its own.
class OpList {
 public:
  OpList() = default;
  OpList(OpList&& other) noexcept;
  OpList& operator=(OpList&& other) noexcept;
  OpList(const OpList&) = delete;
  OpList& operator=(const OpList&) = delete;
  ~OpList();

  // `op` is called as `op(SkCanvas*)` each time the list runs.
  template <typename Op>
  void Add(Op op);
  // Moves `other`'s operations after these ones, without moving each.
  void Append(OpList other);
  // Calls the operations in order on `canvas`.
  void Run(SkCanvas* canvas) const;
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }

 private:
  struct Header {
    void (*run)(const void* op, SkCanvas* canvas);
    void (*destroy)(void* op);  // null when the op needs no destruction
    size_t size;                // of header and op, to the next header
  };
  static constexpr size_t kAlign = alignof(std::max_align_t);

  static constexpr size_t RoundUp(size_t size) { return (size + kAlign - 1) / kAlign * kAlign; }
  static void* Payload(Header* header) {
    return reinterpret_cast<std::byte*>(header) + RoundUp(sizeof(Header));
  }

  struct Block {
    Block* next = nullptr;
    size_t capacity = 0;
    size_t used = 0;

    std::byte* data() { return reinterpret_cast<std::byte*>(this) + RoundUp(sizeof(Block)); }
    Header* At(size_t offset) { return reinterpret_cast<Header*>(data() + offset); }
  };

  // Room for `size` bytes at the end of the last block, which a new block provides if needed.
  Header* Reserve(size_t size) {
    if (!tail_ || tail_->capacity - tail_->used < size) Grow(size);
    Header* header = tail_->At(tail_->used);
    tail_->used += size;
    return header;
  }
  // Adds a block with room for at least `size` bytes.
  void Grow(size_t size);
  void Clear();

  Block* head_ = nullptr;
  Block* tail_ = nullptr;
  size_t count_ = 0;
};

template <typename Op>
void OpList::Add(Op op) {
  static_assert(alignof(Op) <= kAlign, "an operation needs more alignment than a block gives");
  static_assert(std::is_invocable_v<const Op&, SkCanvas*>);
  const size_t size = RoundUp(sizeof(Header)) + RoundUp(sizeof(Op));
  Header* header = Reserve(size);
  new (Payload(header)) Op(std::move(op));
  header->run = [](const void* stored, SkCanvas* canvas) {
    (*static_cast<const Op*>(stored))(canvas);
  };
  if constexpr (std::is_trivially_destructible_v<Op>) {
    header->destroy = nullptr;
  } else {
    header->destroy = [](void* stored) { static_cast<Op*>(stored)->~Op(); };
  }
  header->size = size;
  ++count_;
}

}  // namespace skia_gpu

#endif  // PLATFORM_SKIA_GPU_OP_LIST_H_
