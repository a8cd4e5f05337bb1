#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_CONTEXT_GROUP_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_CONTEXT_GROUP_H_

#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/gpu/command_buffer/service/feature_info.h"
#include "platform/gpu/command_buffer/service/mailbox_manager.h"
#include "platform/gpu/command_buffer/service/texture_manager.h"

namespace gpu::gles2 {

// What the validating contexts of one share group have in common: their features, their
// textures by client id and the mailboxes those textures are named by.
class ContextGroup : public base::RefCountedThreadSafe<ContextGroup> {
 public:
  // `mailbox_manager` outlives the group.
  ContextGroup(base::scoped_refptr<FeatureInfo> feature_info, MailboxManager* mailbox_manager);
  ContextGroup(const ContextGroup&) = delete;
  ContextGroup& operator=(const ContextGroup&) = delete;

  FeatureInfo* feature_info() const { return feature_info_.get(); }
  MailboxManager* mailbox_manager() const { return mailbox_manager_; }
  TextureManager* texture_manager() { return &texture_manager_; }

 private:
  friend class base::RefCountedThreadSafe<ContextGroup>;
  ~ContextGroup();

  const base::scoped_refptr<FeatureInfo> feature_info_;
  MailboxManager* const mailbox_manager_;
  TextureManager texture_manager_;
};

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_CONTEXT_GROUP_H_
