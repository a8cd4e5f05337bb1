// Generated from platform/weft/test/toy_privileged.weft. Do not edit.

#include "platform/weft/test/toy_privileged.weft.h"

#include <ostream>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/run_loop.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/base/trace_event/traced_value.h"
#include "platform/weft/one_piece_validation.h"
#include "platform/weft/validation_errors.h"

namespace toy::privileged {

namespace internal {

bool Binding_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Binding_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Binding_Data*>(data);
  if (!weft::internal::ValidateHandleOrInterfaceNonNullable(object->client, 2, context))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->client, context))
    return false;
  if (!weft::internal::ClaimFixedStructRun(context, object->where)) {
    if (!weft::internal::ValidatePointerNonNullable(object->where, 3, context))
      return false;
    if (!weft::internal::ValidateStruct(object->where, context))
      return false;
  }
  return true;
}

bool Registry_Register_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Registry_Register_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Registry_Register_Params_Data*>(data);
  if (!weft::internal::ValidatePointerNonNullable(object->binding, 1, context))
    return false;
  if (!weft::internal::ValidateStruct(object->binding, context))
    return false;
  if (!::toy::privileged::internal::Level_Data::IsKnownValue(object->level))
    return weft::internal::ReportUnknownEnumValue(context);
  return true;
}

bool Registry_Register_ResponseParams_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Registry_Register_ResponseParams_Data), context)) {
    return false;
  }
  return true;
}

bool Registry_Label_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Registry_Label_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Registry_Label_Params_Data*>(data);
  if (!weft::internal::ValidatePointerNonNullable(object->labels, 1, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kLabelsParams_keys_element{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartExclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kBeforeClaim};
  static constexpr weft::internal::ContainerValidateParams kLabelsParams_keys{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = &kLabelsParams_keys_element,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartExclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kBeforeClaim};
  static constexpr weft::internal::ContainerValidateParams kLabelsParams_values{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartExclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kBeforeClaim};
  static constexpr weft::internal::ContainerValidateParams kLabelsParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = &kLabelsParams_keys,
      .value_params = &kLabelsParams_values,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartExclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kBeforeClaim};
  if (!weft::internal::ValidateContainer(object->labels, context, &kLabelsParams))
    return false;
  return true;
}

}  // namespace internal

void Binding::WriteIntoTrace(base::trace_event::TracedValue* dict) const {
  dict->SetInteger("id", static_cast<int64_t>(id));
  dict->SetString("client", "<value>");
  dict->SetString("where", "<value>");
}

uint32_t Registry::MessageToMethodHash(weft::Message& message) {
  switch (message.name()) {
    case internal::kRegistry_Register_Name:
      return 0x0B1C2D3E;
    case internal::kRegistry_Label_Name:
      return 0x1C2D3E4F;
  }
  return 0;
}

const char* Registry::MessageToMethodName(weft::Message& message) {
  return message.has_flag(weft::Message::kFlagIsResponse) ? "Receive weft reply"
                                                          : "Receive weft message";
}

bool Registry::Register(::toy::privileged::Binding in_binding, ::toy::privileged::Level in_level, bool* out_ok) {
  return false;
}

RegistryProxy::RegistryProxy(weft::MessageReceiverWithResponder* receiver)
    : receiver_(receiver) {}

void RegistryProxy::Register(::toy::privileged::Binding in_binding, ::toy::privileged::Level in_level, RegisterCallback callback) {
  weft::Message message(internal::kRegistry_Register_Name, weft::Message::kFlagExpectsResponse, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Registry_Register_Params_Data> params(message);
  params.Allocate();
  {
    auto&& binding_value = in_binding;
    weft::internal::MessageFragment<::toy::privileged::internal::Binding_Data> binding_fragment(params.message());
    weft::internal::Serialize<::toy::privileged::BindingDataView>(binding_value, binding_fragment);
    params->binding.Set(binding_fragment.data());
  }
  params->level = weft::internal::SerializeEnum<::toy::privileged::Level>(in_level);
  std::unique_ptr<weft::MessageReceiver> responder(
      new Registry_Register_ForwardToCallback(std::move(callback)));
  weft::internal::SendMessageW(*receiver_, message, std::move(responder));
}

bool RegistryProxy::Register(::toy::privileged::Binding in_binding, ::toy::privileged::Level in_level, bool* out_ok) {
  TRACE_EVENT0("wire", "Registry::Register");
  weft::Message message(internal::kRegistry_Register_Name, weft::Message::kFlagExpectsResponse | weft::Message::kFlagIsSync, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Registry_Register_Params_Data> params(message);
  params.Allocate();
  {
    auto&& binding_value = in_binding;
    weft::internal::MessageFragment<::toy::privileged::internal::Binding_Data> binding_fragment(params.message());
    weft::internal::Serialize<::toy::privileged::BindingDataView>(binding_value, binding_fragment);
    params->binding.Set(binding_fragment.data());
  }
  params->level = weft::internal::SerializeEnum<::toy::privileged::Level>(in_level);
  bool result = false;
  std::unique_ptr<weft::MessageReceiver> responder(new Registry_Register_HandleSyncResponse(&result, out_ok));
  weft::internal::SendMessageW(*receiver_, message, std::move(responder));
  return result;
}

void RegistryProxy::Label(std::map<std::string, int32_t> in_labels) {
  weft::Message message(internal::kRegistry_Label_Name, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Registry_Label_Params_Data> params(message);
  params.Allocate();
  {
    auto&& labels_value = in_labels;
    weft::internal::MessageFragment<weft::internal::Map_Data<weft::internal::Pointer<weft::internal::String_Data>, int32_t>> labels_fragment(params.message());
    weft::internal::Serialize<weft::MapDataView<weft::StringDataView, int32_t>>(labels_value, labels_fragment);
    params->labels.Set(labels_fragment.data());
  }
  weft::internal::SendMessageW(*receiver_, message);
}

bool RegistryStubDispatch::Accept(Registry* impl, weft::Message* message) {
  switch (message->name()) {
    case internal::kRegistry_Label_Name: {
      auto* params = reinterpret_cast<internal::Registry_Label_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Registry_Label_ParamsDataView view(params, message);
      bool success = true;
      std::map<std::string, int32_t> p_labels{};
      if (success && !view.ReadLabels(&p_labels))
        success = false;
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Registry::Name_, 1, false);
        return false;
      }
      impl->Label(std::move(p_labels));
      return true;
    }
  }
  return false;
}

bool RegistryStubDispatch::AcceptWithResponder(
    Registry* impl, weft::Message* message,
    std::unique_ptr<weft::MessageReceiverWithStatus> responder) {
  switch (message->name()) {
    case internal::kRegistry_Register_Name: {
      auto* params = reinterpret_cast<internal::Registry_Register_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Registry_Register_ParamsDataView view(params, message);
      bool success = true;
      ::toy::privileged::Binding p_binding{};
      ::toy::privileged::Level p_level{};
      if (success && !view.ReadBinding(&p_binding))
        success = false;
      if (success && !view.ReadLevel(&p_level))
        success = false;
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Registry::Name_, 0, false);
        return false;
      }
      Registry::RegisterCallback callback =
          Registry_Register_ProxyToResponder::CreateCallback(*message, std::move(responder));
      impl->Register(std::move(p_binding), std::move(p_level), std::move(callback));
      return true;
    }
  }
  return false;
}

namespace {

constexpr weft::internal::GenericValidationInfo kRegistryValidationInfo[] = {
    {internal::kRegistry_Register_Name, &internal::Registry_Register_Params_Data::Validate, &internal::Registry_Register_ResponseParams_Data::Validate},
    {internal::kRegistry_Label_Name, &internal::Registry_Label_Params_Data::Validate, nullptr},
};

}  // namespace

bool RegistryRequestValidator::Accept(weft::Message* message) {
  return weft::internal::ValidateRequestGeneric(message, Registry::Name_, kRegistryValidationInfo);
}

bool RegistryResponseValidator::Accept(weft::Message* message) {
  return weft::internal::ValidateResponseGeneric(message, Registry::Name_, kRegistryValidationInfo);
}

Registry::RegisterCallback Registry_Register_ProxyToResponder::CreateCallback(
    weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> responder) {
  // The proxy lives inside the callback: one allocation per request, not two.
  return base::BindOnce(
      [](Registry_Register_ProxyToResponder&& proxy, bool ok) { proxy.Run(std::move(ok)); },
      Registry_Register_ProxyToResponder(message, std::move(responder)));
}

void Registry_Register_ProxyToResponder::Run(bool in_ok) {
  weft::Message message(internal::kRegistry_Register_Name, reply_flags(), 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Registry_Register_ResponseParams_Data> params(message);
  params.Allocate();
  params->bits_8_ |= static_cast<uint8_t>((in_ok ? 1u : 0u) << 0);
  SendResponse(message);
}

bool Registry_Register_ForwardToCallback::Accept(weft::Message* message) {
  if (message->name() != internal::kRegistry_Register_Name) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kUnexpectedRequestId, Registry::Name_, 0, true);
    return false;
  }
  auto* params = reinterpret_cast<internal::Registry_Register_ResponseParams_Data*>(message->mutable_payload());
  [[maybe_unused]] Registry_Register_ResponseParamsDataView view(params, message);
  bool success = true;
  bool p_ok{};
  p_ok = view.ok();
  if (!success) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kReadFailed, Registry::Name_, 0, true);
    return false;
  }
  if (!callback_.is_null())
    std::move(callback_).Run(std::move(p_ok));
  return true;
}

bool Registry_Register_HandleSyncResponse::Accept(weft::Message* message) {
  if (message->name() != internal::kRegistry_Register_Name) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kUnexpectedRequestId, Registry::Name_, 0, true);
    return false;
  }
  auto* params = reinterpret_cast<internal::Registry_Register_ResponseParams_Data*>(message->mutable_payload());
  [[maybe_unused]] Registry_Register_ResponseParamsDataView view(params, message);
  bool success = true;
  bool p_ok{};
  p_ok = view.ok();
  if (!success) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kReadFailed, Registry::Name_, 0, true);
    return false;
  }
  *out_ok_ = std::move(p_ok);
  *result_ = true;
  return true;
}

void RegistryBlockingWaiter::Register(::toy::privileged::Binding in_binding, ::toy::privileged::Level in_level, bool* out_ok) {
  base::RunLoop loop;
  auto done = [](base::RunLoop* loop, bool* out_ok, bool ok) {
    *out_ok = std::move(ok);
    loop->Quit();
  };
  proxy_->Register(std::move(in_binding), std::move(in_level), base::BindOnce(done, base::Unretained(&loop), base::Unretained(out_ok)));
  loop.Run();
}

}  // namespace toy::privileged
