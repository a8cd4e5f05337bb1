// Lends a resource and takes it back through the installed client library.
#include <cstdio>
#include <utility>
#include <vector>

#include "loom/client/client_resource_provider.h"
#include "platform/base/bind.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"

int main() {
  loom::ClientResourceProvider provider;
  int releases = 0;
  loom::TransferableResource resource;
  resource.is_software = true;
  const loom::ResourceId id = provider.ImportResource(
      resource, base::BindOnce([](int* count, const gpu::SyncToken&, bool) { ++*count; },
                               &releases));

  std::vector<loom::TransferableResource> sent;
  provider.PrepareSendToParent({id}, &sent, static_cast<loom::ContextProvider*>(nullptr));
  provider.RemoveImportedResource(id);
  const bool held_while_lent = releases == 0 && provider.InUseByConsumer(id);
  std::vector<loom::ReturnedResource> returns;
  returns.emplace_back(id, gpu::SyncToken(), 1, false);
  provider.ReceiveReturnsFromParent(std::move(returns));

  if (sent.size() != 1 || !held_while_lent || releases != 1) {
    std::fprintf(stderr, "the resource did not go out and come back once\n");
    return 1;
  }
  std::puts("client: resource lent and returned");
  return 0;
}
