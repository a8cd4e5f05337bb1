#ifndef PLATFORM_WEFT_GENERIC_PENDING_IN_PROCESS_RECEIVER_H_
#define PLATFORM_WEFT_GENERIC_PENDING_IN_PROCESS_RECEIVER_H_

#include <memory>
#include <string>
#include <utility>

namespace weft {

// A request for an in-process interface chosen at run time: its name and its receiving end,
// whose type only a binder that knows the name can take back.
class GenericPendingInProcessReceiver {
 public:
  GenericPendingInProcessReceiver() = default;
  GenericPendingInProcessReceiver(std::string interface_name, std::shared_ptr<void> endpoint)
      : interface_name_(std::move(interface_name)), endpoint_(std::move(endpoint)) {}

  bool is_valid() const { return endpoint_ != nullptr; }
  const std::string& interface_name() const { return interface_name_; }
  // The endpoint when the request is for `interface_name`, else null (and it stays here).
  std::shared_ptr<void> TakeEndpoint(const std::string& interface_name) {
    if (interface_name != interface_name_) return nullptr;
    return std::move(endpoint_);
  }

 private:
  std::string interface_name_;
  std::shared_ptr<void> endpoint_;
};

}  // namespace weft

#endif  // PLATFORM_WEFT_GENERIC_PENDING_IN_PROCESS_RECEIVER_H_
