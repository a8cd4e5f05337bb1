/*
 * Both functions look up the endpoint client that is dispatching a message on the current thread
 * and hand the work to it, so calling either one outside a message handler fails a CHECK.
 */
#include "platform/weft/bad_message.h"

#include "platform/base/check.h"
#include "platform/weft/interface_endpoint_client.h"

namespace weft {

void ReportBadMessage(std::string_view error) {
  internal::InterfaceEndpointClient* client =
      internal::InterfaceEndpointClient::CurrentDispatching();
  CHECK(client) << "ReportBadMessage outside message dispatch";
  client->ReportBadMessage(error);
}

base::OnceCallback<void(std::string_view)> GetBadMessageCallback() {
  internal::InterfaceEndpointClient* client =
      internal::InterfaceEndpointClient::CurrentDispatching();
  CHECK(client) << "GetBadMessageCallback outside message dispatch";
  return client->GetBadMessageCallback();
}

}  // namespace weft
