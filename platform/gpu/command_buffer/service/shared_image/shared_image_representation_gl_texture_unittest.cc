/*
 * Checks that a texture lent from a shared image is deleted in the GL context that made it, and
 * that copies between texture and image memory ignore the client's pixel-store settings. The
 * fixture creates a small image under a new mailbox, and the tests ask for representations of it
 * by that mailbox. Each test walks a table of cases, one round per row, with the shared context
 * current at the start of every round. The helpers make their GL calls in whatever context is
 * current, so a round has to switch contexts before using them.
 */
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_gl_texture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_external_texture.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"
#include "testing/gpu/shared_image_store_test.h"

namespace gpu {
namespace {

constexpr gfx::Size kImageSize(4, 3);
// 4 x 3 pixels of 4 bytes: 48 bytes, with tight rows of 16.
constexpr size_t kImageBytes = static_cast<size_t>(kImageSize.width()) * kImageSize.height() * 4;
using GLTextureAccess = SharedImageRepresentationGLTexture;

class GLTextureRepresentationTest : public SharedImageStoreTest {
 protected:
  // A skip here keeps the test body from running, so the bodies use gl_context_ without checking
  // it for null.
  void SetUp() override {
    gl_context_ = gl::SharedGLContext::Get();
    if (!gl_context_) GTEST_SKIP() << "no EGL on this machine";
  }

  Mailbox Create() {
    const Mailbox mailbox = Mailbox::GenerateForSharedImage();
    // EXPECT rather than ASSERT, because a function that returns a value cannot use the ASSERT
    // macros.
    EXPECT_TRUE(factory_.CreateSharedImage(mailbox, static_cast<loom::ResourceFormat>(0),
                                           kImageSize, gfx::ColorSpace(), kTopLeft_GrSurfaceOrigin,
                                           kPremul_SkAlphaType, kNullSurfaceHandle,
                                           SHARED_IMAGE_USAGE_DISPLAY));
    return mailbox;
  }

  // The texture's name, made in the shared context (current) by a read.
  static GLuint MakeTexture(SharedImageRepresentationGLTexture* representation) {
    // The access ends on return, but the texture belongs to the representation, so the name stays
    // good for as long as that lives. A refused access gives 0, which GL does not use as a
    // texture's name.
    auto read = representation->BeginScopedAccess(GLTextureAccess::kReadAccessMode);
    return read ? read->texture_id() : 0;
  }

  // As a fixture member it is built before SetUp and destroyed after TearDown, so it spans the
  // whole test.
  gl::SharedGLStateCheck state_check_;
  gl::SharedGLContext* gl_context_ = nullptr;
};

enum class TextureOwner { kRepresentation, kExternalView };

struct TextureDeletionCase {
  const char* name;
  TextureOwner owner;
  // Whether a second, unshared context is current when the owner goes; none is otherwise.
  bool other_current;
};

// Both owners, each with another context current and with none.
constexpr TextureDeletionCase kDeletionCases[] = {
    {"representation, another context current", TextureOwner::kRepresentation, true},
    {"representation, none current", TextureOwner::kRepresentation, false},
    {"external view, another context current", TextureOwner::kExternalView, true},
    {"external view, none current", TextureOwner::kExternalView, false},
};

// A texture goes from the context that made it, whichever is current, and the current one
// stays current with its own texture of the same name.
TEST_F(GLTextureRepresentationTest, TexturesAreDeletedInTheContextThatMadeThem) {
  const auto other_surface = gl::init::CreateOffscreenGLSurface(gfx::Size());
  ASSERT_TRUE(other_surface);
  // The null share group gives this context its own texture names: the same number means a
  // different texture here than in the shared context.
  const auto other = gl::init::CreateGLContext(nullptr, other_surface.get(), {});
  ASSERT_TRUE(other);
  for (const TextureDeletionCase& c : kDeletionCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(gl_context_->MakeCurrent());
    auto representation = representations_.ProduceGLTexture(Create());
    ASSERT_TRUE(representation);
    const GLuint texture_2d = MakeTexture(representation.get());
    ASSERT_NE(texture_2d, 0u);
    // Declared after the representation, so an early return destroys the view before the texture
    // it was made from.
    std::unique_ptr<gl::ExternalTexture> view;
    if (c.owner == TextureOwner::kExternalView) {
      if (const char* missing = gl::ExternalTexture::MissingExtension())
        GTEST_SKIP() << missing << " is missing";
      view = gl::ExternalTexture::FromTexture2D(texture_2d);
      ASSERT_TRUE(view);
    }
    const GLuint name = view ? view->id() : texture_2d;
    // Errors are kept per context, so this shows the setup was clean before contexts are switched.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    if (c.other_current) {
      // A texture of the same number in the other context is the bait: a delete issued in the
      // wrong context would remove this one.
      ASSERT_TRUE(other->MakeCurrent(other_surface.get()));
      // Binding a free name makes a texture of it.
      glBindTexture(GL_TEXTURE_2D, name);
      glBindTexture(GL_TEXTURE_2D, 0);
    } else {
      gl_context_->context()->ReleaseCurrent(gl_context_->surface());
    }
    if (view)
      view.reset();
    else
      representation.reset();
    if (c.other_current) {
      EXPECT_TRUE(other->IsCurrent(other_surface.get()));
      EXPECT_TRUE(glIsTexture(name));
      // Frees the name in the other context, since a later round may be given the same number.
      glDeleteTextures(1, &name);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    } else {
      EXPECT_EQ(gl::GLContext::GetCurrent(), nullptr);
    }
    // glIsTexture answers for the current context only, so the maker has to be current again
    // before it is asked.
    ASSERT_TRUE(gl_context_->MakeCurrent());
    EXPECT_FALSE(glIsTexture(name));
    // In the external-view rounds the representation is still alive and goes here; in the others
    // it is already null and this does nothing.
    representation.reset();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// A pixel-store state of the client's, or a pixel buffer it keeps bound (value kABuffer).
struct PixelStoreCase {
  GLenum pname;
  GLint value;
};

// Marks a row whose state is a buffer binding; the buffer's name is known only at run time, so the
// table cannot hold it.
constexpr GLint kABuffer = -1;

// With 16-byte rows, alignments 1 and 8 add no padding, so those rows bear on the setting being
// kept. The others would move pixels: a row length of 2 puts rows 8 bytes apart, a skipped row
// shifts the start by 16 bytes and a skipped pixel by 4.
constexpr PixelStoreCase kPixelStoreCases[] = {
    {GL_UNPACK_ALIGNMENT, 1},
    {GL_UNPACK_ROW_LENGTH, 2},
    {GL_UNPACK_SKIP_ROWS, 1},
    {GL_UNPACK_SKIP_PIXELS, 1},
    {GL_PIXEL_UNPACK_BUFFER_BINDING, kABuffer},
    {GL_PACK_ALIGNMENT, 8},
    {GL_PACK_ROW_LENGTH, 2},
    {GL_PACK_SKIP_ROWS, 1},
    {GL_PACK_SKIP_PIXELS, 1},
    {GL_PIXEL_PACK_BUFFER_BINDING, kABuffer},
};

// Sets the case's state to `value`, or to `buffer` for a buffer binding.
void SetPixelStore(const PixelStoreCase& c, GLint value, GLuint buffer) {
  // Tests the row's own value, not the argument, so restoring takes the same branch as setting:
  // for a buffer row, -1 binds the buffer and a saved 0 unbinds it.
  if (c.value != kABuffer) {
    glPixelStorei(c.pname, value);
    return;
  }
  const GLenum target =
      c.pname == GL_PIXEL_UNPACK_BUFFER_BINDING ? GL_PIXEL_UNPACK_BUFFER : GL_PIXEL_PACK_BUFFER;
  glBindBuffer(target, value ? buffer : 0);
}

// Every pixel different.
std::vector<uint8_t> DistinctPixels() {
  std::vector<uint8_t> rgba(kImageBytes);
  // Alpha is 255 and the other bytes are five times their index: pixel 0 is 0, 5, 10, 255 and
  // pixel 1 is 20, 25, 30, 255. The largest is 46 * 5 = 230, so nothing wraps and no two pixels
  // match.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i * 5);
  return rgba;
}

// Reads through a temporary framebuffer, as OpenGL ES has no call to read a texture directly.
// glReadPixels obeys the pack settings, so these must be back at their plain values first.
// Framebuffer 0 is left bound.
std::vector<uint8_t> TexturePixels(GLuint texture) {
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  std::vector<uint8_t> rgba(kImageBytes);
  glReadPixels(0, 0, kImageSize.width(), kImageSize.height(), GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  return rgba;
}

// The read-back at the end of a write and the fill at the start of a read move tight rows
// whatever the client set, and leave its settings as they were.
TEST_F(GLTextureRepresentationTest, TransfersNeitherUseNorChangeTheClientsPixelStore) {
  ASSERT_TRUE(gl_context_->MakeCurrent());
  const std::vector<uint8_t> pattern = DistinctPixels();
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
  glBufferData(GL_PIXEL_UNPACK_BUFFER, 4 * kImageBytes, nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  for (const PixelStoreCase& c : kPixelStoreCases) {
    SCOPED_TRACE(testing::Message() << "0x" << std::hex << c.pname);
    GLint plain = 0;
    glGetIntegerv(c.pname, &plain);
    const Mailbox mailbox = Create();
    auto writer = representations_.ProduceGLTexture(mailbox);
    auto reader = representations_.ProduceGLTexture(mailbox);
    ASSERT_TRUE(writer && reader);
    {
      auto write = writer->BeginScopedAccess(GLTextureAccess::kReadWriteAccessMode);
      ASSERT_TRUE(write);
      glBindTexture(GL_TEXTURE_2D, write->texture_id());
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kImageSize.width(), kImageSize.height(), GL_RGBA,
                      GL_UNSIGNED_BYTE, pattern.data());
      glBindTexture(GL_TEXTURE_2D, 0);
      // Set after the test's own upload, which needs the plain state, and before the block closes,
      // so the read-back in the access's destructor runs under the client's setting.
      SetPixelStore(c, c.value, buffer);
    }
    // The reader's first access fills its texture from the memory the write went back into.
    auto read = reader->BeginScopedAccess(GLTextureAccess::kReadAccessMode);
    ASSERT_TRUE(read);
    GLint after = 0;
    glGetIntegerv(c.pname, &after);
    EXPECT_EQ(after, c.value == kABuffer ? static_cast<GLint>(buffer) : c.value);
    // Restored only after the setting was queried, and before TexturePixels, whose own read would
    // otherwise be bent by it.
    SetPixelStore(c, plain, buffer);
    EXPECT_EQ(TexturePixels(read->texture_id()), pattern);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  glDeleteBuffers(1, &buffer);
}

}  // namespace
}  // namespace gpu
