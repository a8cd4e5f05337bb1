/*
 * Runs a client's GLES2-style calls directly on the current GL context and emulates what GL lacks
 * with state kept here: uniform locations chosen by the client, mapped blocks, sync tokens and
 * shared images. Uniform locations tie several calls together: binds are stored per program,
 * LinkProgram resolves them to the driver's locations, and ServiceLocation translates through the
 * program last given to UseProgram. GL errors and failed compiles or links meet in
 * LoseContextOnFailure, which reports them and marks the context lost. Many presentation calls are
 * just recorded with their arguments.
 */
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/base/check.h"
#include "platform/base/logging.h"
#include "platform/gl/scoped_owner_current.h"
#include "platform/gpu/command_buffer/service/gl_failure.h"

namespace gpu::gles2 {
namespace {

// Locations handed out for uniforms the client did not bind, in a program where it bound some:
// far above any location a client binds, so the two never meet.
constexpr GLint kUnboundLocationBase = 1 << 20;

// Multiplies the components of the format by the bytes of one component: GL_RGBA with
// GL_HALF_FLOAT gives 4 * 2 = 8. Formats and types not listed, packed ones such as
// GL_UNSIGNED_SHORT_5_6_5 among them, give 0, which MapTexSubImage2DTALVENOR takes as a reason to
// refuse.
int ReadPixelsBytesPerPixel(GLenum format, GLenum type) {
  int components = 0;
  switch (format) {
    case GL_RED:
    case GL_ALPHA:
    case GL_LUMINANCE:
      components = 1;
      break;
    case GL_RG:
    case GL_LUMINANCE_ALPHA:
      components = 2;
      break;
    case GL_RGB:
      components = 3;
      break;
    case GL_RGBA:
    case GL_BGRA_EXT:
      components = 4;
      break;
    default:
      return 0;
  }
  switch (type) {
    case GL_UNSIGNED_BYTE:
      return components;
    // Core GLES 3 and the OES extension give half floats different enum values; both kinds take
    // two bytes.
    case GL_HALF_FLOAT:
    case GL_HALF_FLOAT_OES:
      return components * 2;
    case GL_FLOAT:
      return components * 4;
    default:
      return 0;
  }
}

}  // namespace

// One program's uniform bindings. `bound` holds the locations the client asked for by name and
// outlives a relink; `ranges` is worked out from it at each link. A range places `size`
// consecutive locations, from client_base on for the client, at service_base on for the driver; a
// service_base of -1 stands for a uniform that has no driver location.
struct GLES2ImplementationEGL::ProgramLocations {
  struct Range {
    GLint client_base;
    GLint service_base;
    GLint size;
  };
  std::map<std::string, GLint> bound;
  std::vector<Range> ranges;
};

// A write that the client has mapped and not yet unmapped: the memory it fills and the arguments
// of the upload that unmapping makes. The address of `bytes` is how the unmap call finds the block
// again, so the vector must not be resized once that address is handed out. `offset` serves buffer
// blocks; `level` to `type` serve texture blocks.
struct GLES2ImplementationEGL::MappedBlock {
  std::vector<uint8_t> bytes;
  bool is_texture = false;
  GLenum target = 0;
  GLintptr offset = 0;
  GLint level = 0;
  GLint xoffset = 0;
  GLint yoffset = 0;
  GLsizei width = 0;
  GLsizei height = 0;
  GLenum format = 0;
  GLenum type = 0;
};

GLES2ImplementationEGL::GLES2ImplementationEGL(base::scoped_refptr<gl::GLContext> context,
                                               base::scoped_refptr<gl::GLSurface> surface,
                                               SharedImageRepresentationFactory* shared_images,
                                               SyncPointManager* sync_point_manager)
    : context_(std::move(context)),
      surface_(std::move(surface)),
      sync_tokens_(sync_point_manager),
      shared_images_(shared_images) {}

GLES2ImplementationEGL::~GLES2ImplementationEGL() {
  // The images' textures are this context's, whatever context is current now: one switch, if
  // one is needed, serves them all.
  const gl::ScopedOwnerCurrent current(context_.get());
  // Cleared here rather than left to the member's destructor, which runs after this body, when
  // `current` no longer holds the context.
  shared_images_.Clear();
}

// Reading the error clears it in GL, so RaiseError has to keep a copy for the client's own
// GetError to find.
void GLES2ImplementationEGL::CheckError(const char* name) {
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) RaiseError(name, error);
}

// Keeps the first error until GetError hands it out, as GL's own error flag does. A second error
// before that is still reported, but its code is not stored.
void GLES2ImplementationEGL::RaiseError(const char* call, GLenum error) {
  if (unread_error_ == GL_NO_ERROR) unread_error_ = error;
  LoseContextOnFailure(call, DescribeGLError(error));
}

// Losing the context is a matter of status here: no GL call is made and the methods go on issuing
// commands. The hook and the trace hear of a failure even when the context is lost already.
void GLES2ImplementationEGL::LoseContextOnFailure(const char* call, const std::string& failure) {
  ReportGLFailure(call, failure);
  // Once lost, the owner stops drawing soon; the later failures are not worth a log line each.
  if (reset_status_ != GL_NO_ERROR) return;
  LOG(ERROR) << call << " failed (" << failure << "): the context is lost";
  reset_status_ = GL_UNKNOWN_CONTEXT_RESET;
}

void GLES2ImplementationEGL::Record(const char* name, std::vector<double> args) {
  // A display records a call or more each frame for as long as it lives: only the latest are
  // kept, the older half going at once so that dropping costs little per call.
  if (recorded_calls_.size() >= kMaxRecordedCalls) {
    // With a limit of 1000, the call that finds 1000 entries drops the oldest 500 and leaves 501
    // after its own is added. Positions in the list shift when this happens, so an index kept from
    // before names another call.
    recorded_calls_.erase(recorded_calls_.begin(),
                          recorded_calls_.begin() + kMaxRecordedCalls / 2);
  }
  recorded_calls_.push_back(RecordedCall{name, std::move(args)});
}

// The transfer buffer target is unknown to GL, which does the same job through its pixel pack
// buffer; other targets pass unchanged.
GLenum GLES2ImplementationEGL::BufferTarget(GLenum target) const {
  return target == GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR ? GL_PIXEL_PACK_BUFFER : target;
}

// ---- Uniform locations chosen by the client.

void GLES2ImplementationEGL::BindUniformLocationTALVENOR(GLuint program, GLint location,
                                                         const char* name) {
  // A bind is resolved at the next LinkProgram, so one made after linking has no range until the
  // program is linked again. Binding the same name twice keeps the later location.
  auto& locations = programs_[program];
  if (!locations) locations = std::make_unique<ProgramLocations>();
  locations->bound[name] = location;
}

void GLES2ImplementationEGL::LinkProgram(GLuint program) {
  Checked("LinkProgram", [&] { glLinkProgram(program); });
  GLint linked = GL_FALSE;
  Checked("GetProgramiv", [&] { glGetProgramiv(program, GL_LINK_STATUS, &linked); });
  // A failed link raises no GL error, so the status has to be asked for. The buffer keeps up to
  // 4095 characters of the log for the report.
  if (!linked) {
    char log[4096] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    LoseContextOnFailure("LinkProgram", "program " + std::to_string(program) +
                                            " failed to link: " + log);
  }
  // A link may move the driver's locations, so the ranges are rebuilt after each one. A program
  // with no bound locations has no entry here and keeps the driver's numbering.
  auto it = programs_.find(program);
  if (it != programs_.end()) ResolveBoundLocations(program, *it->second);
}

// Matches the linked program's active uniforms with the bound names. Say the client bound "color"
// at 5 and the driver put that array of three at 12: GL reports "color[0]" with size 3, the suffix
// is cut to find the bind, and {5, 12, 3} is stored. Client location 6 then means driver location
// 13.
void GLES2ImplementationEGL::ResolveBoundLocations(GLuint program, ProgramLocations& locations) {
  locations.ranges.clear();
  GLint active = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
  for (GLint i = 0; i < active; ++i) {
    char name[256] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, i, sizeof(name), nullptr, &size, &type, name);
    std::string base_name = name;
    if (base_name.size() > 3 && base_name.ends_with("[0]")) base_name.resize(base_name.size() - 3);
    auto bound = locations.bound.find(base_name);
    if (bound == locations.bound.end()) continue;
    // An active uniform can still lack a location, as a member of a uniform block does; it is then
    // left to the loop below.
    const GLint service = glGetUniformLocation(program, name);
    if (service >= 0) locations.ranges.push_back({bound->second, service, size});
  }
  // A bound uniform that the linker dropped keeps its location, so that a call there is
  // ignored rather than landing in an array bound just before it.
  for (const auto& entry : locations.bound) {
    const GLint client = entry.second;
    // Compared by location and not by name, so of two names bound to one location it is enough
    // that either is active.
    const bool active_here =
        std::any_of(locations.ranges.begin(), locations.ranges.end(),
                    [&](const auto& range) { return range.client_base == client; });
    // Take an array of three bound at 5 and a dropped uniform bound at 6: {6, -1, 1} makes
    // ServiceLocation answer -1 for 6, where the array's range would have given its second
    // element.
    if (!active_here) locations.ranges.push_back({client, -1, 1});
  }
}

// Answers in the client's numbering. A name the driver does not know gives -1 even if it was
// bound; a bound name gives its bound location; another name in a program with binds gives the
// driver's location moved up by kUnboundLocationBase, so 7 comes back as 1048583.
GLint GLES2ImplementationEGL::GetUniformLocation(GLuint program, const char* name) {
  const GLint service =
      Checked("GetUniformLocation", [&] { return glGetUniformLocation(program, name); });
  auto it = programs_.find(program);
  if (it == programs_.end() || it->second->bound.empty() || service < 0) return service;
  // An element name such as "color[0]" is not found when the bind was made as "color"; it gets a
  // moved-up location, which still leads to the same uniform.
  auto bound = it->second->bound.find(name);
  if (bound != it->second->bound.end()) return bound->second;
  return service + kUnboundLocationBase;
}

// Turns a client's location into the driver's for current_program_, undoing what
// GetUniformLocation did. In a program without binds both sides use the same numbers, so the
// location passes through.
GLint GLES2ImplementationEGL::ServiceLocation(GLint location) const {
  if (location < 0) return location;
  auto it = programs_.find(current_program_);
  if (it == programs_.end() || it->second->bound.empty()) return location;
  if (location >= kUnboundLocationBase) return location - kUnboundLocationBase;
  // A client may bind an array and the next uniform at consecutive locations, giving the array
  // one location; a uniform bound exactly there wins over the array's later elements.
  for (const ProgramLocations::Range& range : it->second->ranges) {
    if (location == range.client_base) return range.service_base;
  }
  // Second pass, for the later elements of arrays: with the range {5, 12, 3}, location 7 gives 12
  // + 2 = 14. A range of size 1 cannot match here, so the -1 of a dropped uniform is never counted
  // on from.
  for (const ProgramLocations::Range& range : it->second->ranges) {
    if (location > range.client_base && location < range.client_base + range.size)
      return range.service_base + (location - range.client_base);
  }
  // Like GL with an unknown location: the call is ignored.
  return -1;
}

void GLES2ImplementationEGL::UseProgram(GLuint program) {
  Checked("UseProgram", [&] { glUseProgram(program); });
  // ServiceLocation relies on this copy instead of asking GL, so a program made current by any
  // other way would have its locations translated with the wrong ranges.
  current_program_ = program;
}

void GLES2ImplementationEGL::DeleteProgram(GLuint program) {
  Checked("DeleteProgram", [&] { glDeleteProgram(program); });
  // GL may give the name to a new program, which must not inherit these binds.
  programs_.erase(program);
}

void GLES2ImplementationEGL::CompileShader(GLuint shader) {
  Checked("CompileShader", [&] { glCompileShader(shader); });
  GLint compiled = GL_FALSE;
  Checked("GetShaderiv", [&] { glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled); });
  // As with linking, a failed compile shows in the status and not as a GL error, so without this
  // test it would go unnoticed until the program is linked or drawn with.
  if (!compiled) {
    char log[4096] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    LoseContextOnFailure("CompileShader", "shader " + std::to_string(shader) +
                                              " failed to compile: " + log);
  }
}

// An error that CheckError has already taken out of GL comes first and is cleared by this read;
// the next call asks GL itself. Reading an error does not undo the loss of the context in
// reset_status_.
GLenum GLES2ImplementationEGL::GetError() {
  if (unread_error_ != GL_NO_ERROR) return std::exchange(unread_error_, GL_NO_ERROR);
  return glGetError();
}

// ---- Sync tokens and GPU fences, kept by sync_tokens_.

void GLES2ImplementationEGL::GenSyncTokenTALVENOR(SyncToken* sync_token) {
  sync_tokens_.MakeSyncToken(sync_token);
  // The fence behind the token is flushed when it is made, so the token can count as verified at
  // once. The unverified variant below leaves this mark to VerifySyncTokensTALVENOR.
  sync_token->SetVerifyFlush();
}

void GLES2ImplementationEGL::GenUnverifiedSyncTokenTALVENOR(SyncToken* sync_token) {
  sync_tokens_.MakeSyncToken(sync_token);
}

void GLES2ImplementationEGL::VerifySyncTokensTALVENOR(SyncToken** sync_tokens, int32_t count) {
  EmulatedSyncTokens::VerifySyncTokens(sync_tokens, count);
}

void GLES2ImplementationEGL::WaitSyncTokenTALVENOR(const SyncToken* sync_token) {
  // A token with a registered fence makes GL wait and returns at once; a token of a GPU sequence
  // can hold this thread until it is released.
  sync_tokens_.WaitSyncToken(sync_token);
}

void GLES2ImplementationEGL::SignalSyncToken(const SyncToken& sync_token,
                                             base::OnceClosure callback) {
  // The token is polled by tasks posted to the sequence this is called on, and they hold a weak
  // pointer to sync_tokens_: a callback still pending when this object goes is dropped without
  // running.
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  sync_tokens_.SignalSyncToken(sync_token, std::move(callback));
}

GLuint GLES2ImplementationEGL::CreateGpuFenceTALVENOR() { return sync_tokens_.CreateGpuFence(); }

// The 0 means failure, as it does from CreateGpuFenceTALVENOR, whose ids start at 1. Waiting for
// fence 0 or destroying it therefore finds nothing and does nothing.
GLuint GLES2ImplementationEGL::CreateClientGpuFenceTALVENOR(const gfx::GpuFence* source) {
  // Native fence handles cannot be imported here (gl::GLFence::IsGpuFenceSupported is false).
  return 0;
}

void GLES2ImplementationEGL::WaitGpuFenceTALVENOR(GLuint gpu_fence_id) {
  sync_tokens_.WaitGpuFence(gpu_fence_id);
}

void GLES2ImplementationEGL::DestroyGpuFenceTALVENOR(GLuint gpu_fence_id) {
  sync_tokens_.DestroyGpuFence(gpu_fence_id);
}

// ---- The transfer buffer and mapped blocks.

void* GLES2ImplementationEGL::MapBufferTALVENOR(GLuint target, GLenum access) {
  if (target != GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR || access != GL_READ_ONLY) return nullptr;
  GLint64 size = 0;
  glGetBufferParameteri64v(GL_PIXEL_PACK_BUFFER, GL_BUFFER_SIZE, &size);
  // GL refuses to map a range of length zero, so an empty buffer is turned away first. The size
  // starts at 0, which also covers a query that GL refuses.
  if (size <= 0) return nullptr;
  return Checked("MapBufferTALVENOR",
                 [&] { return glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, size, GL_MAP_READ_BIT); });
}

GLboolean GLES2ImplementationEGL::UnmapBufferTALVENOR(GLuint target) {
  if (target != GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR) return GL_FALSE;
  return Checked("UnmapBufferTALVENOR", [&] { return glUnmapBuffer(GL_PIXEL_PACK_BUFFER); });
}

// Hands out plain memory and leaves GL alone until UnmapBufferSubDataTALVENOR uploads it. The
// block remembers the target and not the buffer, so the upload goes to whichever buffer is bound
// there at unmapping.
void* GLES2ImplementationEGL::MapBufferSubDataTALVENOR(GLuint target, GLintptr offset,
                                                       GLsizeiptr size, GLenum access) {
  if (access != GL_WRITE_ONLY || offset < 0 || size <= 0) return nullptr;
  auto block = std::make_unique<MappedBlock>();
  block->bytes.resize(size);
  block->target = BufferTarget(target);
  block->offset = offset;
  // The list may move its pointers as it grows, but not the blocks they own, so addresses handed
  // out earlier stay valid.
  mapped_blocks_.push_back(std::move(block));
  return mapped_blocks_.back()->bytes.data();
}

void* GLES2ImplementationEGL::MapTexSubImage2DTALVENOR(GLenum target, GLint level, GLint xoffset,
                                                       GLint yoffset, GLsizei width, GLsizei height,
                                                       GLenum format, GLenum type, GLenum access) {
  // Rows are laid out without padding: 3 by 2 pixels of GL_RGB and GL_UNSIGNED_BYTE take 3 * 2 * 3
  // = 18 bytes, with the second row at byte 9. GL's default alignment of 4 would look for it at
  // byte 12, so the unmap call has to change the alignment.
  const int bytes_per_pixel = ReadPixelsBytesPerPixel(format, type);
  if (access != GL_WRITE_ONLY || bytes_per_pixel == 0 || width <= 0 || height <= 0) return nullptr;
  auto block = std::make_unique<MappedBlock>();
  // The cast comes first so that the whole product is worked out in size_t; 32768 * 32768 * 4 does
  // not fit in an int.
  block->bytes.resize(static_cast<size_t>(width) * height * bytes_per_pixel);
  block->is_texture = true;
  block->target = target;
  block->level = level;
  block->xoffset = xoffset;
  block->yoffset = yoffset;
  block->width = width;
  block->height = height;
  block->format = format;
  block->type = type;
  mapped_blocks_.push_back(std::move(block));
  return mapped_blocks_.back()->bytes.data();
}

void GLES2ImplementationEGL::UnmapBufferSubDataTALVENOR(const void* mem) {
  for (auto it = mapped_blocks_.begin(); it != mapped_blocks_.end(); ++it) {
    MappedBlock& block = **it;
    // An address that belongs to no block, or to a texture block, matches nothing, and the call
    // then has no effect.
    if (block.bytes.data() != mem || block.is_texture) continue;
    BufferSubData(block.target, block.offset, block.bytes.size(), block.bytes.data());
    // Erased after the upload, which reads the block's bytes; the client's pointer is dead from
    // here on. Erasing also spoils the iterator, so the loop has to end at once.
    mapped_blocks_.erase(it);
    return;
  }
}

void GLES2ImplementationEGL::UnmapTexSubImage2DTALVENOR(const void* mem) {
  for (auto it = mapped_blocks_.begin(); it != mapped_blocks_.end(); ++it) {
    MappedBlock& block = **it;
    if (block.bytes.data() != mem || !block.is_texture) continue;
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Fits the unpadded rows that MapTexSubImage2DTALVENOR lays out. The client's alignment is put
    // back after the upload so that its own later uploads read their rows as before.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    TexSubImage2D(block.target, block.level, block.xoffset, block.yoffset, block.width,
                  block.height, block.format, block.type, block.bytes.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    mapped_blocks_.erase(it);
    return;
  }
}

// ---- Textures and framebuffers.

void GLES2ImplementationEGL::TexParameteri(GLenum target, GLenum pname, GLint param) {
  // The usage hint has no GLES counterpart; storage is the same either way.
  if (pname == GL_TEXTURE_USAGE_ANGLE) return;
  Checked("TexParameteri", [&] { glTexParameteri(target, pname, param); });
}

void GLES2ImplementationEGL::TexStorage2DImageTALVENOR(GLenum target, GLenum internal_format,
                                                       GLenum buffer_usage, GLsizei width,
                                                       GLsizei height) {
  // The buffer usage is not passed on: the texture gets ordinary immutable storage with a single
  // level.
  Checked("TexStorage2DImageTALVENOR",
          [&] { glTexStorage2D(target, 1, internal_format, width, height); });
}

void GLES2ImplementationEGL::DiscardFramebufferEXT(GLenum target, GLsizei count,
                                                   const GLenum* attachments) {
  // The core GLES 3 call takes the same arguments and has the same effect: the attachments'
  // contents are undefined afterwards.
  Checked("DiscardFramebufferEXT", [&] { glInvalidateFramebuffer(target, count, attachments); });
}

void GLES2ImplementationEGL::FramebufferTexture2DMultisampleEXT(GLenum target, GLenum attachment,
                                                                GLenum textarget, GLuint texture,
                                                                GLint level, GLsizei samples) {
  // No implicit multisample resolve here: the texture is drawn single-sampled.
  FramebufferTexture2D(target, attachment, textarget, texture, level);
}

void GLES2ImplementationEGL::BindFragDataLocationEXT(GLuint program, GLuint color_number,
                                                     const char* name) {
  // Index 0 makes the output the first blend source, as an ordinary colour output is; index 1
  // would make it the second source of dual-source blending.
  BindFragDataLocationIndexedEXT(program, color_number, 0, name);
}

void GLES2ImplementationEGL::BindFragDataLocationIndexedEXT(GLuint program, GLuint color_number,
                                                            GLuint index, const char* name) {
  // Looked up on the first call and then shared by every instance in the process.
  static const auto bind = reinterpret_cast<PFNGLBINDFRAGDATALOCATIONINDEXEDEXTPROC>(
      eglGetProcAddress("glBindFragDataLocationIndexedEXT"));
  // Without the entry point the call does nothing, and the linker assigns the outputs itself.
  if (bind)
    Checked("BindFragDataLocationIndexedEXT", [&] { bind(program, color_number, index, name); });
}

void GLES2ImplementationEGL::CopySubTextureTALVENOR(GLuint source_id, GLint source_level,
                                                    GLenum dest_target, GLuint dest_id,
                                                    GLint dest_level, GLint xoffset, GLint yoffset,
                                                    GLint x, GLint y, GLsizei width, GLsizei height,
                                                    GLboolean unpack_flip_y,
                                                    GLboolean unpack_premultiply_alpha,
                                                    GLboolean unpack_unmultiply_alpha) {
  // A negative size must not get further, where its conversion to size_t would ask for an enormous
  // pixel vector.
  if (width <= 0 || height <= 0) return;
  // Premultiplying and unmultiplying cancel out, so with both flags set neither is done and the
  // colours pass without rounding.
  CopyTextureOnCpu(source_id, source_level, dest_target, dest_id, dest_level, xoffset, yoffset, x,
                   y, width, height, unpack_flip_y,
                   unpack_premultiply_alpha && !unpack_unmultiply_alpha,
                   unpack_unmultiply_alpha && !unpack_premultiply_alpha);
}

void GLES2ImplementationEGL::CopyTextureOnCpu(GLuint source_id, GLint source_level,
                                              GLenum dest_target, GLuint dest_id, GLint dest_level,
                                              GLint xoffset, GLint yoffset, GLint x, GLint y,
                                              GLsizei width, GLsizei height, bool flip_y,
                                              bool premultiply, bool unmultiply) {
  // The copy goes through client memory: the source is read back through a temporary framebuffer,
  // its rows and colours are changed on the CPU, and the result is uploaded. The bindings saved
  // here are put back afterwards, as the client does not expect a copy to change them.
  GLint read_framebuffer = 0;
  GLint texture_binding = 0;
  GLint pack_buffer = 0;
  GLint unpack_buffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_binding);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack_buffer);
  // With a pixel buffer bound, GL would take the pointers given to glReadPixels and
  // glTexSubImage2D as offsets into that buffer.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);

  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source_id,
                         source_level);
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> pixels(row_bytes * height);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer);
  glDeleteFramebuffers(1, &framebuffer);

  if (flip_y) {
    std::vector<uint8_t> row(row_bytes);
    // Swaps rows from the outside in: of five rows, 0 and 4 change places, then 1 and 3, and row 2
    // stays.
    for (GLsizei top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
      std::memcpy(row.data(), &pixels[top * row_bytes], row_bytes);
      std::memcpy(&pixels[top * row_bytes], &pixels[bottom * row_bytes], row_bytes);
      std::memcpy(&pixels[bottom * row_bytes], row.data(), row_bytes);
    }
  }
  // Alpha is read before the colours and is not changed itself. With neither conversion wanted the
  // condition fails at once and the pixels stay as read.
  for (size_t i = 0; (premultiply || unmultiply) && i < pixels.size(); i += 4) {
    const unsigned alpha = pixels[i + 3];
    for (size_t c = 0; c < 3; ++c) {
      if (premultiply) {
        // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) /
        // 255 = 100.
        pixels[i + c] = static_cast<uint8_t>((pixels[i + c] * alpha + 127) / 255);
      } else if (alpha) {
        // The inverse, rounded too: 100 at alpha 128 gives (25500 + 64) / 128 = 199, so a round
        // trip can lose a step. A colour above its alpha would pass 255 and wrap in the cast,
        // hence the limit. Alpha 0 would divide by zero, so such pixels keep their colour.
        pixels[i + c] =
            static_cast<uint8_t>(std::min(255u, (pixels[i + c] * 255 + alpha / 2) / alpha));
      }
    }
  }

  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, dest_id);
  glTexSubImage2D(dest_target, dest_level, xoffset, yoffset, width, height, GL_RGBA,
                  GL_UNSIGNED_BYTE, pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, texture_binding);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffer);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack_buffer);
  // The calls above go to GL unchecked, so this one check reports an error among them under the
  // name of the client's call.
  CheckError("CopySubTextureTALVENOR");
}

// ---- Calls with no GL counterpart, recorded for the presenter or ignored.

void GLES2ImplementationEGL::CoverageModulationTALVENOR(GLenum components) {}
void GLES2ImplementationEGL::InsertEventMarkerEXT(GLsizei length, const GLchar* marker) {}
void GLES2ImplementationEGL::PushGroupMarkerEXT(GLsizei length, const GLchar* marker) {}
void GLES2ImplementationEGL::PopGroupMarkerEXT() {}
void GLES2ImplementationEGL::WindowRectanglesEXT(GLenum mode, GLsizei count, const GLint* box) {}

// True tells the caller that the texture still has its contents. Nothing is discarded through this
// pair, so a lock cannot fail and an unlock has nothing to do.
bool GLES2ImplementationEGL::LockDiscardableTextureTALVENOR(GLuint texture_id) { return true; }
void GLES2ImplementationEGL::UnlockDiscardableTextureTALVENOR(GLuint texture_id) {}

void GLES2ImplementationEGL::TraceBeginTALVENOR(const char* category_name, const char* trace_name) {
  // The category and trace names are not kept; the entry shows just where among the recorded calls
  // the trace began.
  Record("TraceBeginTALVENOR", {});
}

void GLES2ImplementationEGL::TraceEndTALVENOR() { Record("TraceEndTALVENOR", {}); }

void GLES2ImplementationEGL::DiscardBackbufferTALVENOR() {
  Record("DiscardBackbufferTALVENOR", {});
}

void GLES2ImplementationEGL::SetDrawRectangleTALVENOR(GLint x, GLint y, GLint width, GLint height) {
  // Arguments are kept as double, which holds every 32-bit integer exactly.
  Record("SetDrawRectangleTALVENOR", {double(x), double(y), double(width), double(height)});
}

void GLES2ImplementationEGL::SetEnableDCLayersTALVENOR(GLboolean enable) {
  Record("SetEnableDCLayersTALVENOR", {double(enable)});
}

void GLES2ImplementationEGL::ResizeTALVENOR(GLuint width, GLuint height, GLfloat scale_factor,
                                            GLcolorSpace color_space, GLboolean alpha) {
  Record("ResizeTALVENOR", {double(width), double(height), scale_factor, double(alpha)});
  const gfx::Size size(static_cast<int>(width), static_cast<int>(height));
  // A call with the present size is recorded above but leaves the surface and the context alone.
  if (surface_->GetSize() == size) return;
  // After a successful resize the context is made current on the surface again, and failing that
  // there is nothing valid to draw into, so the context counts as lost. A null color_space stands
  // for a default one.
  if (surface_->Resize(size, scale_factor, color_space ? *color_space : gfx::ColorSpace(), alpha) &&
      !context_->MakeCurrent(surface_.get())) {
    LoseContextOnFailure("ResizeTALVENOR", "the context is not current on the resized surface");
  }
}

void GLES2ImplementationEGL::SetColorSpaceMetadataTALVENOR(GLuint texture_id,
                                                           GLcolorSpace color_space) {
  Record("SetColorSpaceMetadataTALVENOR", {double(texture_id)});
}

void GLES2ImplementationEGL::ScheduleCALayerInUseQueryTALVENOR(GLsizei count,
                                                               const GLuint* textures) {
  // A negative count would put the end of the range before its start; the limit of 0 turns it into
  // an empty list.
  std::vector<double> ids(textures, textures + std::max<GLsizei>(count, 0));
  Record("ScheduleCALayerInUseQueryTALVENOR", std::move(ids));
}

void GLES2ImplementationEGL::ScheduleDCLayerTALVENOR(
    GLuint texture_0, GLuint texture_1, GLint z_order, GLint content_x, GLint content_y,
    GLint content_width, GLint content_height, GLint quad_x, GLint quad_y, GLint quad_width,
    GLint quad_height, GLfloat transform_c1r1, GLfloat transform_c2r1, GLfloat transform_c1r2,
    GLfloat transform_c2r2, GLfloat transform_tx, GLfloat transform_ty, GLboolean is_clipped,
    GLint clip_x, GLint clip_y, GLint clip_width, GLint clip_height, GLuint protected_video_type) {
  // No layer is handed to the surface. The 23 values keep the order of the parameters, so whoever
  // reads the entry finds them by position: z_order at index 2, is_clipped at 17,
  // protected_video_type at 22.
  Record("ScheduleDCLayerTALVENOR", {double(texture_0),
                                     double(texture_1),
                                     double(z_order),
                                     double(content_x),
                                     double(content_y),
                                     double(content_width),
                                     double(content_height),
                                     double(quad_x),
                                     double(quad_y),
                                     double(quad_width),
                                     double(quad_height),
                                     transform_c1r1,
                                     transform_c2r1,
                                     transform_c1r2,
                                     transform_c2r2,
                                     transform_tx,
                                     transform_ty,
                                     double(is_clipped),
                                     double(clip_x),
                                     double(clip_y),
                                     double(clip_width),
                                     double(clip_height),
                                     double(protected_video_type)});
}

// ---- Shared images, kept by shared_images_.

GLuint GLES2ImplementationEGL::CreateAndTexStorage2DSharedImageTALVENOR(const Mailbox& mailbox) {
  if (!mailbox.IsSharedImage()) return ConsumeLegacyMailbox(mailbox);
  return shared_images_.Create(mailbox);
}

void GLES2ImplementationEGL::BeginSharedImageAccessDirectTALVENOR(GLuint texture, GLenum mode) {
  shared_images_.BeginAccess(texture, mode);
}

void GLES2ImplementationEGL::EndSharedImageAccessDirectTALVENOR(GLuint texture) {
  shared_images_.EndAccess(texture);
}

// Each access is filled and written back on its own, so a batch needs no bracket of its own.
void GLES2ImplementationEGL::BeginBatchReadAccessSharedImageTALVENOR() {}
void GLES2ImplementationEGL::EndBatchReadAccessSharedImageTALVENOR() {}

void GLES2ImplementationEGL::BindTexture(GLenum target, GLuint texture) {
  // The texture bound is the one shared_images_ answers with, which lets it put another in place
  // of the client's id; a direct glBindTexture would go round that.
  texture = shared_images_.TextureToBind(target, texture);
  Checked("BindTexture", [&] { return glBindTexture(target, texture); });
}

void GLES2ImplementationEGL::DeleteTextures(GLsizei n, const GLuint* textures) {
  std::vector<GLuint> plain;
  for (GLsizei i = 0; i < n; ++i) {
    // A shared image's texture belongs to its representation, which deletes it.
    if (!shared_images_.Forget(textures[i])) plain.push_back(textures[i]);
  }
  // Of the ids 4, 5 and 6, with 5 a shared image's, GL is asked to delete 4 and 6. If all were
  // shared images' the count is 0, which GL accepts and ignores.
  Checked("DeleteTextures", [&] { glDeleteTextures(plain.size(), plain.data()); });
}

}  // namespace gpu::gles2
