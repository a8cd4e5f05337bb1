#ifndef PLATFORM_WEFT_BAD_MESSAGE_H_
#define PLATFORM_WEFT_BAD_MESSAGE_H_

#include <string_view>

#include "platform/base/callback.h"
#include "platform/base/platform_export.h"

namespace weft {

// Reports the message being handled on this thread as bad: its pipe closes after the
// implementation returns and the disconnect handler runs. Only while a message is dispatched.
LOOM_PLATFORM_EXPORT void ReportBadMessage(std::string_view error);

// The same for later use (after a reply, for example); does nothing once the receiving end is
// gone. Only while a message is dispatched.
base::OnceCallback<void(std::string_view)> GetBadMessageCallback();

}  // namespace weft

#endif  // PLATFORM_WEFT_BAD_MESSAGE_H_
