/*
 * Exercises DecoderContext against a real GL context shared between tests. The fixture builds a
 * share group and a context over it; one test follows an abstract texture from creation to
 * deletion and then loses the context, the other registers a client texture and reaches it by id.
 * GL itself is asked whether each texture name still exists.
 */
#include "platform/gpu/command_buffer/service/decoder_context.h"

#include <gtest/gtest.h>

#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/service/mailbox_manager.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"

namespace gpu {
namespace {

class DecoderContextTest : public testing::Test {
 protected:
  void SetUp() override {
    shared_ = gl::SharedGLContext::Get();
    ASSERT_TRUE(shared_);
    ASSERT_TRUE(shared_->MakeCurrent());
    // The fixture keeps its own reference to the group, so the context's destructor never sees the
    // last one and leaves the group's textures alone.
    group_ = base::MakeRefCounted<gles2::ContextGroup>(
        base::MakeRefCounted<gles2::FeatureInfo>(GpuDriverBugWorkarounds(), GpuFeatureInfo()),
        &mailbox_manager_);
    context_ = std::make_unique<DecoderContext>(
        base::scoped_refptr<gl::GLContext>(shared_->context()),
        base::scoped_refptr<gl::GLSurface>(shared_->surface()), group_, false);
  }
  void TearDown() override {
    // The context goes first, while the group is still alive. The texture manager is then emptied
    // by hand, which needs a current GL context because it is told it has one.
    context_ = nullptr;
    ASSERT_TRUE(shared_->MakeCurrent());
    group_->texture_manager()->Destroy(/*have_context=*/true);
  }

  // First, so that it checks after everything else is gone.
  gl::SharedGLStateCheck state_check_;
  gl::SharedGLContext* shared_ = nullptr;
  MailboxManager mailbox_manager_;
  base::scoped_refptr<gles2::ContextGroup> group_;
  std::unique_ptr<DecoderContext> context_;
};

TEST_F(DecoderContextTest, AbstractTexturesAreRealAndGoWithTheirOwner) {
  std::unique_ptr<gles2::AbstractTexture> texture = context_->CreateAbstractTexture(
      GL_TEXTURE_2D, GL_RGBA, 8, 4, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE);
  ASSERT_TRUE(texture);
  // Copied out because the name is checked again after its owner is gone.
  const GLuint service_id = texture->service_id();
  EXPECT_TRUE(glIsTexture(service_id));
  EXPECT_EQ(texture->GetTexture()->GetLevelSize(), gfx::Size(8, 4));
  texture = nullptr;
  EXPECT_FALSE(glIsTexture(service_id));

  // A lost context makes nothing and is not made current.
  context_->MarkContextLost();
  // Only the decoder context's flag is set; the shared GL context underneath stays usable for
  // TearDown.
  EXPECT_FALSE(context_->MakeCurrent());
  EXPECT_FALSE(context_->CreateAbstractTexture(GL_TEXTURE_2D, GL_RGBA, 8, 4, 1, 0, GL_RGBA,
                                               GL_UNSIGNED_BYTE));
}

TEST_F(DecoderContextTest, ClientTexturesAreFoundThroughTheGroup) {
  GLuint service_id = 0;
  glGenTextures(1, &service_id);
  // Generating a name only reserves it; the first bind creates the texture object, without which
  // glIsTexture would answer false.
  glBindTexture(GL_TEXTURE_2D, service_id);
  glBindTexture(GL_TEXTURE_2D, 0);
  gles2::TextureManager* textures = group_->texture_manager();
  gles2::TextureRef* ref = textures->CreateTexture(7, service_id, GL_TEXTURE_2D);
  ASSERT_TRUE(ref);
  EXPECT_FALSE(textures->CreateTexture(7, service_id, GL_TEXTURE_2D)) << "a client id is named once";
  textures->SetLevelInfo(ref, GL_TEXTURE_2D, 0, GL_RGBA, 16, 8, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         gfx::Rect());
  // Level 0 is defined with an empty cleared rectangle, so it counts as uncleared until marked
  // otherwise.
  EXPECT_FALSE(ref->texture()->IsLevelCleared());
  textures->SetLevelCleared(ref, GL_TEXTURE_2D, 0, true);
  EXPECT_TRUE(ref->texture()->IsLevelCleared());

  EXPECT_EQ(context_->GetTextureBase(7), ref->texture());
  EXPECT_EQ(context_->GetTextureBase(8), nullptr);
  int image = 0;
  // BindImage only compares the pointer with null, so the address of a local int can stand for an
  // image.
  gl::GLImage* some_image = reinterpret_cast<gl::GLImage*>(&image);
  EXPECT_TRUE(context_->BindImage(7, GL_TEXTURE_2D, some_image, true));
  // Id 7 exists but was created as GL_TEXTURE_2D, so the other target is refused; id 8 below is
  // unknown.
  EXPECT_FALSE(context_->BindImage(7, GL_TEXTURE_EXTERNAL_OES, some_image, true));
  EXPECT_FALSE(context_->BindImage(8, GL_TEXTURE_2D, some_image, true));

  ASSERT_TRUE(glIsTexture(service_id));
  // Removing the client id while a context is current deletes the GL texture too.
  textures->RemoveTexture(7, /*have_context=*/true);
  EXPECT_FALSE(glIsTexture(service_id));
}

}  // namespace
}  // namespace gpu
