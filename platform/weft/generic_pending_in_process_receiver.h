#ifndef PLATFORM_WEFT_GENERIC_PENDING_IN_PROCESS_RECEIVER_H_
#define PLATFORM_WEFT_GENERIC_PENDING_IN_PROCESS_RECEIVER_H_

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

namespace weft {

// A request for an in-process interface chosen at run time: its name and its receiving end,
// whose type only a binder that knows the name can take back. The end's type travels beside the
// name and is checked on taking, so that a request whose name and end disagree is refused rather
// than read as the wrong type.
class GenericPendingInProcessReceiver {
 public:
  GenericPendingInProcessReceiver() = default;
  template <typename Endpoint>
  GenericPendingInProcessReceiver(std::string interface_name, std::shared_ptr<Endpoint> endpoint)
      : interface_name_(std::move(interface_name)),
        endpoint_type_(&typeid(Endpoint)),
        endpoint_(std::move(endpoint)) {}

  bool is_valid() const { return endpoint_ != nullptr; }
  const std::string& interface_name() const { return interface_name_; }
  // The endpoint when the request is for `interface_name` with an end of type `Endpoint`, else
  // null (and it stays here). Type identities are compared by name, so that they match across
  // shared libraries.
  template <typename Endpoint>
  std::shared_ptr<Endpoint> TakeEndpoint(const std::string& interface_name) {
    if (!endpoint_ || interface_name != interface_name_ || *endpoint_type_ != typeid(Endpoint))
      return nullptr;
    return std::static_pointer_cast<Endpoint>(std::move(endpoint_));
  }

 private:
  std::string interface_name_;
  const std::type_info* endpoint_type_ = nullptr;
  std::shared_ptr<void> endpoint_;
};

}  // namespace weft

#endif  // PLATFORM_WEFT_GENERIC_PENDING_IN_PROCESS_RECEIVER_H_
