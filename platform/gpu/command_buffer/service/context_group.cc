/*
 * Holds the share group's state; the destructor is private, so only the reference count can end a
 * group.
 */
#include "platform/gpu/command_buffer/service/context_group.h"

#include <utility>

namespace gpu::gles2 {

ContextGroup::ContextGroup(base::scoped_refptr<FeatureInfo> feature_info,
                           MailboxManager* mailbox_manager)
    : feature_info_(std::move(feature_info)), mailbox_manager_(mailbox_manager) {}

ContextGroup::~ContextGroup() = default;

}  // namespace gpu::gles2
