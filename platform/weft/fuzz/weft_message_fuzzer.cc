// Writes messages as a peer could send them into a pipe whose other end is a bound Host receiver
// that binds the toy endpoints it is given: interface ids in the header and in the id list,
// associated endpoint slots and the toy messages on the endpoints all come from the input. Each
// message is: uint8 id count, that many uint32 ids, uint32 interface id, uint8 message selector,
// uint16 payload size, the payload (little-endian).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/test/task_environment.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/receiver.h"
#include "platform/weft/test/toy.weft.h"

namespace {

class NullToy : public toy::wire::Toy {
 public:
  void Ping(int32_t) override {}
  // Any two numbers can arrive, so the sum wraps instead of overflowing.
  void Add(int32_t a, int32_t b, AddCallback callback) override {
    std::move(callback).Run(
        static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)));
  }
  void Echo(std::string text, EchoCallback callback) override { std::move(callback).Run(text); }
  void Describe(toy::wire::Scene, DescribeCallback) override {}
  void BindChild(weft::PendingReceiver<toy::wire::Toy>) override {}
  void SetClient(weft::PendingRemote<toy::wire::ToyClient>) override {}
  void SendShape(toy::wire::Shape, toy::wire::Color, std::optional<toy::wire::Shape>) override {}
  void SendLayers(std::vector<toy::wire::Layer>) override {}
  void SendLink(toy::wire::Link) override {}
  void SendEven(toy::EvenNumber, SendEvenCallback) override {}
};

class BindingHost : public toy::wire::Host {
 public:
  void AddGuest(weft::PendingAssociatedReceiver<toy::wire::Toy> guest) override {
    Bind(std::move(guest));
  }
  void AddGuests(weft::PendingAssociatedReceiver<toy::wire::Toy> first,
                 weft::PendingAssociatedReceiver<toy::wire::Toy> second) override {
    Bind(std::move(first));
    Bind(std::move(second));
  }
  void Mark(int32_t) override {}

 private:
  void Bind(weft::PendingAssociatedReceiver<toy::wire::Toy> guest) {
    if (!guest.is_valid() || receivers_.size() >= 8) return;
    receivers_.push_back(
        std::make_unique<weft::AssociatedReceiver<toy::wire::Toy>>(&toy_, std::move(guest)));
  }

  NullToy toy_;
  std::vector<std::unique_ptr<weft::AssociatedReceiver<toy::wire::Toy>>> receivers_;
};

// The Host's and the toy's messages, and the pipe's own "endpoint closed".
constexpr uint32_t kNames[] = {0x7D000001, 0x7D000002, 0x7D000003, 0x7A000001,
                               0x7A000002, 0x7A000003, 0x7A000005, 0xFFFFFFFF};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Take(void* out, size_t n) {
    if (size_ - at_ < n) return false;
    std::memcpy(out, data_ + at_, n);
    at_ += n;
    return true;
  }
  const uint8_t* here() const { return data_ + at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* task_environment = new base::test::TaskEnvironment();
  BindingHost host;
  weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
  weft::Receiver<toy::wire::Host> receiver(
      &host, weft::PendingReceiver<toy::wire::Host>(std::move(pipe.handle0)));
  Reader reader(data, size);
  for (int count = 0; count < 16; ++count) {
    uint8_t num_ids;
    if (!reader.Take(&num_ids, 1)) break;
    std::vector<uint32_t> ids(num_ids % 5);
    if (!ids.empty() && !reader.Take(ids.data(), ids.size() * 4)) break;
    uint32_t interface_id;
    uint8_t selector;
    uint16_t payload_size;
    if (!reader.Take(&interface_id, 4) || !reader.Take(&selector, 1) ||
        !reader.Take(&payload_size, 2)) {
      break;
    }
    std::vector<uint8_t> bytes(weft::Message::kHeaderSize, 0);
    bytes[0] = weft::Message::kHeaderSize;
    const uint32_t name = kNames[selector % std::size(kNames)];
    const uint32_t flags = selector >= 0x80 ? 1 : 0;
    std::memcpy(&bytes[weft::Message::kInterfaceIdOffset], &interface_id, 4);
    std::memcpy(&bytes[weft::Message::kNameOffset], &name, 4);
    std::memcpy(&bytes[weft::Message::kFlagsOffset], &flags, 4);
    const size_t payload_at = bytes.size();
    bytes.resize(payload_at + payload_size);
    if (!reader.Take(bytes.data() + payload_at, payload_size)) break;
    if (!pipe.handle1.get()->Write(
            weft::Message::CreateFromBytes(bytes.data(), bytes.size(), {}, std::move(ids)))) {
      break;
    }
    task_environment->RunUntilIdle();
  }
  task_environment->RunUntilIdle();
  return 0;
}
