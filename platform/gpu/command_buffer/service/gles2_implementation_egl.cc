#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/logging.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/gl/gl_external_texture.h"
#include "platform/gl/scoped_owner_current.h"
#include "platform/gpu/command_buffer/service/gl_failure.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_gl_texture.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/command_buffer/service/sync_token_fences.h"
#include "platform/gpu/command_buffer_id.h"

namespace gpu::gles2 {
namespace {

// Locations handed out for uniforms the client did not bind, in a program where it bound some:
// far above any location a client binds, so the two never meet.
constexpr GLint kUnboundLocationBase = 1 << 20;
// How often a signalled query or sync token is polled for.
constexpr base::TimeDelta kPollInterval = base::Milliseconds(1);
// The longest a blocking query-result read waits for the GPU; a longer wait loses the context.
constexpr base::TimeDelta kMaxResultWait = base::Seconds(10);

// The GL target a query runs on, or 0 for the command-buffer-only targets kept by fences.
GLenum NativeQueryTarget(GLenum target) {
  switch (target) {
    case GL_ANY_SAMPLES_PASSED:
    case GL_ANY_SAMPLES_PASSED_CONSERVATIVE:
    case GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN:
    case GL_TIME_ELAPSED_EXT:
      return target;
    case GL_SAMPLES_PASSED_ARB:
      // GLES counts no samples; any-samples-passed answers whether the count is non-zero.
      return GL_ANY_SAMPLES_PASSED;
    default:
      return 0;
  }
}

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

struct GLES2ImplementationEGL::ProgramLocations {
  struct Range {
    GLint client_base;
    GLint service_base;
    GLint size;
  };
  std::map<std::string, GLint> bound;
  std::vector<Range> ranges;
};

struct GLES2ImplementationEGL::Query {
  GLenum target = 0;
  GLuint service_id = 0;
  std::unique_ptr<gl::GLFence> fence;
  bool ended = false;
};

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

struct GLES2ImplementationEGL::SharedImageTexture {
  // Declared first so that an open access ends before its representation goes.
  std::unique_ptr<SharedImageRepresentationGLTexture> representation;
  std::unique_ptr<SharedImageRepresentationGLTexture::ScopedAccess> access;
  // What binding the texture as an external texture binds, made on first use.
  std::unique_ptr<gl::ExternalTexture> external_view;
};

GLES2ImplementationEGL::GLES2ImplementationEGL(base::scoped_refptr<gl::GLContext> context,
                                               base::scoped_refptr<gl::GLSurface> surface,
                                               SharedImageRepresentationFactory* shared_images,
                                               SyncPointManager* sync_point_manager)
    : context_(std::move(context)),
      surface_(std::move(surface)),
      // The GPU's own in-process sequences draw from the same ids: a token of theirs must
      // never find one of this stream's fences.
      command_buffer_id_(NextInProcessCommandBufferId()),
      fence_stream_registered_(SyncTokenFences::Get().AddStream(command_buffer_id_)),
      shared_images_(shared_images),
      sync_point_manager_(sync_point_manager) {}

GLES2ImplementationEGL::~GLES2ImplementationEGL() {
  if (fence_stream_registered_) SyncTokenFences::Get().RemoveStream(command_buffer_id_);
  // The images' textures are this context's, whatever context is current now: one switch, if
  // one is needed, serves them all.
  const gl::ScopedOwnerCurrent current(context_.get());
  shared_image_textures_.clear();
}

void GLES2ImplementationEGL::CheckError(const char* name) {
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) RaiseError(name, error);
}

void GLES2ImplementationEGL::RaiseError(const char* call, GLenum error) {
  if (unread_error_ == GL_NO_ERROR) unread_error_ = error;
  LoseContextOnFailure(call, DescribeGLError(error));
}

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
    recorded_calls_.erase(recorded_calls_.begin(),
                          recorded_calls_.begin() + kMaxRecordedCalls / 2);
  }
  recorded_calls_.push_back(RecordedCall{name, std::move(args)});
}

GLenum GLES2ImplementationEGL::BufferTarget(GLenum target) const {
  return target == GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR ? GL_PIXEL_PACK_BUFFER : target;
}

// ---- Uniform locations chosen by the client.

void GLES2ImplementationEGL::BindUniformLocationTALVENOR(GLuint program, GLint location,
                                                         const char* name) {
  auto& locations = programs_[program];
  if (!locations) locations = std::make_unique<ProgramLocations>();
  locations->bound[name] = location;
}

void GLES2ImplementationEGL::LinkProgram(GLuint program) {
  Checked("LinkProgram", [&] { glLinkProgram(program); });
  GLint linked = GL_FALSE;
  Checked("GetProgramiv", [&] { glGetProgramiv(program, GL_LINK_STATUS, &linked); });
  if (!linked) {
    char log[4096] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    LoseContextOnFailure("LinkProgram", "program " + std::to_string(program) +
                                            " failed to link: " + log);
  }
  auto it = programs_.find(program);
  if (it != programs_.end()) ResolveBoundLocations(program, *it->second);
}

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
    const GLint service = glGetUniformLocation(program, name);
    if (service >= 0) locations.ranges.push_back({bound->second, service, size});
  }
  // A bound uniform that the linker dropped keeps its location, so that a call there is
  // ignored rather than landing in an array bound just before it.
  for (const auto& entry : locations.bound) {
    const GLint client = entry.second;
    const bool active_here =
        std::any_of(locations.ranges.begin(), locations.ranges.end(),
                    [&](const auto& range) { return range.client_base == client; });
    if (!active_here) locations.ranges.push_back({client, -1, 1});
  }
}

GLint GLES2ImplementationEGL::GetUniformLocation(GLuint program, const char* name) {
  const GLint service =
      Checked("GetUniformLocation", [&] { return glGetUniformLocation(program, name); });
  auto it = programs_.find(program);
  if (it == programs_.end() || it->second->bound.empty() || service < 0) return service;
  auto bound = it->second->bound.find(name);
  if (bound != it->second->bound.end()) return bound->second;
  return service + kUnboundLocationBase;
}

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
  for (const ProgramLocations::Range& range : it->second->ranges) {
    if (location > range.client_base && location < range.client_base + range.size)
      return range.service_base + (location - range.client_base);
  }
  // Like GL with an unknown location: the call is ignored.
  return -1;
}

void GLES2ImplementationEGL::UseProgram(GLuint program) {
  Checked("UseProgram", [&] { glUseProgram(program); });
  current_program_ = program;
}

void GLES2ImplementationEGL::DeleteProgram(GLuint program) {
  Checked("DeleteProgram", [&] { glDeleteProgram(program); });
  programs_.erase(program);
}

void GLES2ImplementationEGL::CompileShader(GLuint shader) {
  Checked("CompileShader", [&] { glCompileShader(shader); });
  GLint compiled = GL_FALSE;
  Checked("GetShaderiv", [&] { glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled); });
  if (!compiled) {
    char log[4096] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    LoseContextOnFailure("CompileShader", "shader " + std::to_string(shader) +
                                              " failed to compile: " + log);
  }
}

GLenum GLES2ImplementationEGL::GetError() {
  if (unread_error_ != GL_NO_ERROR) return std::exchange(unread_error_, GL_NO_ERROR);
  return glGetError();
}

// ---- Queries.

void GLES2ImplementationEGL::GenQueriesEXT(GLsizei n, GLuint* queries) {
  for (GLsizei i = 0; i < n; ++i) {
    queries[i] = next_query_id_++;
    queries_[queries[i]] = std::make_unique<Query>();
  }
}

void GLES2ImplementationEGL::DeleteQueriesEXT(GLsizei n, const GLuint* queries) {
  for (GLsizei i = 0; i < n; ++i) {
    auto it = queries_.find(queries[i]);
    if (it == queries_.end()) continue;
    if (it->second->service_id) glDeleteQueries(1, &it->second->service_id);
    for (auto active = active_queries_.begin(); active != active_queries_.end();) {
      active = active->second == queries[i] ? active_queries_.erase(active) : std::next(active);
    }
    queries_.erase(it);
  }
}

void GLES2ImplementationEGL::BeginQueryEXT(GLenum target, GLuint id) {
  auto it = queries_.find(id);
  if (it == queries_.end()) {
    RaiseError("BeginQueryEXT", GL_INVALID_OPERATION);
    return;
  }
  Query& query = *it->second;
  query.target = target;
  query.ended = false;
  query.fence.reset();
  active_queries_[target] = id;
  const GLenum native = NativeQueryTarget(target);
  if (!native) return;
  if (!query.service_id) glGenQueries(1, &query.service_id);
  Checked("BeginQueryEXT", [&] { glBeginQuery(native, query.service_id); });
}

void GLES2ImplementationEGL::EndQueryEXT(GLenum target) {
  auto active = active_queries_.find(target);
  if (active == active_queries_.end()) {
    RaiseError("EndQueryEXT", GL_INVALID_OPERATION);
    return;
  }
  Query& query = *queries_.at(active->second);
  active_queries_.erase(active);
  query.ended = true;
  const GLenum native = NativeQueryTarget(target);
  if (native) {
    Checked("EndQueryEXT", [&] { glEndQuery(native); });
    glFlush();
  } else {
    query.fence = gl::GLFence::Create();
  }
}

void GLES2ImplementationEGL::GetQueryivEXT(GLenum target, GLenum pname, GLint* params) {
  auto active = active_queries_.find(target);
  *params = pname == GL_CURRENT_QUERY && active != active_queries_.end()
                ? static_cast<GLint>(active->second)
                : 0;
}

bool GLES2ImplementationEGL::IsQueryAvailable(const Query& query) {
  if (!query.ended) return false;
  if (query.fence) return query.fence->HasCompleted();
  if (!query.service_id) return true;
  GLuint available = GL_FALSE;
  glGetQueryObjectuiv(query.service_id, GL_QUERY_RESULT_AVAILABLE, &available);
  return available;
}

std::optional<GLuint64> GLES2ImplementationEGL::QueryObject(const char* call, GLuint id,
                                                            GLenum pname) {
  auto it = queries_.find(id);
  if (it == queries_.end()) {
    RaiseError(call, GL_INVALID_OPERATION);
    return 0;
  }
  Query& query = *it->second;
  if (pname == GL_QUERY_RESULT_AVAILABLE) return IsQueryAvailable(query);
  if (query.fence) {
    const bool signalled = result_wait_for_testing_ ? result_wait_for_testing_.Run(*query.fence)
                                                    : query.fence->ClientWait(kMaxResultWait);
    if (signalled) return 1;
    // A GPU that has not finished by now is hung, or gone: any answer would be made up.
    LoseContextOnFailure(call, "the query's result did not come in time");
    return std::nullopt;
  }
  GLuint result = 0;
  if (query.service_id && query.ended)
    Checked("GetQueryObjectuiv",
            [&] { glGetQueryObjectuiv(query.service_id, GL_QUERY_RESULT, &result); });
  return result;
}

void GLES2ImplementationEGL::GetQueryObjectui64vEXT(GLuint id, GLenum pname, GLuint64* params) {
  const std::optional<GLuint64> value = QueryObject("GetQueryObjectui64vEXT", id, pname);
  if (value) *params = *value;
}

void GLES2ImplementationEGL::GetQueryObjectuivEXT(GLuint id, GLenum pname, GLuint* params) {
  const std::optional<GLuint64> value = QueryObject("GetQueryObjectuivEXT", id, pname);
  if (value) *params = static_cast<GLuint>(*value);
}

void GLES2ImplementationEGL::SignalQuery(uint32_t query, base::OnceClosure callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  base::SequencedTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(&GLES2ImplementationEGL::PollQuery, weak_factory_.GetWeakPtr(),
                                query, std::move(callback)));
}

void GLES2ImplementationEGL::PollQuery(uint32_t query, base::OnceClosure callback) {
  auto it = queries_.find(query);
  // A deleted query, or one never begun, never becomes available; its callback runs so that
  // no one waits for ever.
  const bool never_available =
      it == queries_.end() || (!it->second->ended && it->second->target == 0);
  if (never_available || IsQueryAvailable(*it->second)) {
    std::move(callback).Run();
    return;
  }
  base::SequencedTaskRunnerHandle::Get()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&GLES2ImplementationEGL::PollQuery, weak_factory_.GetWeakPtr(), query,
                     std::move(callback)),
      kPollInterval);
}

// ---- Sync tokens.

void GLES2ImplementationEGL::MakeSyncToken(SyncToken* sync_token) {
  const uint64_t release_count = next_release_count_++;
  if (fence_stream_registered_)
    SyncTokenFences::Get().Add(command_buffer_id_, release_count, gl::GLFence::Create());
  *sync_token = SyncToken(CommandBufferNamespace::kInProcess, command_buffer_id_, release_count);
}

void GLES2ImplementationEGL::GenSyncTokenTALVENOR(SyncToken* sync_token) {
  MakeSyncToken(sync_token);
  sync_token->SetVerifyFlush();
}

void GLES2ImplementationEGL::GenUnverifiedSyncTokenTALVENOR(SyncToken* sync_token) {
  MakeSyncToken(sync_token);
}

void GLES2ImplementationEGL::VerifySyncTokensTALVENOR(SyncToken** sync_tokens, int32_t count) {
  // Every fence is flushed when it is made, so each token is flushed already.
  for (int32_t i = 0; i < count; ++i) {
    if (sync_tokens[i]->HasData()) sync_tokens[i]->SetVerifyFlush();
  }
}

void GLES2ImplementationEGL::WaitSyncTokenTALVENOR(const SyncToken* sync_token) {
  if (!sync_token || !sync_token->HasData()) return;
  if (std::shared_ptr<gl::GLFence> fence = SyncTokenFences::Get().Find(*sync_token)) {
    fence->ServerWait();
    return;
  }
  if (!sync_point_manager_) return;
  // A GPU sequence releases its tokens on the GPU thread (a shared image exists once its
  // token is released). Commands here run as they are issued, so the wait holds this thread;
  // the manager drops a wait that nothing can satisfy any more, so it never lasts for ever.
  base::WaitableEvent released;
  if (sync_point_manager_->Wait(*sync_token, SequenceId(), std::numeric_limits<uint32_t>::max(),
                                base::BindOnce(&base::WaitableEvent::Signal,
                                               base::Unretained(&released)))) {
    released.Wait();
  }
}

void GLES2ImplementationEGL::SignalSyncToken(const SyncToken& sync_token,
                                             base::OnceClosure callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  base::SequencedTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(&GLES2ImplementationEGL::PollSyncToken, weak_factory_.GetWeakPtr(),
                                sync_token, std::move(callback)));
}

void GLES2ImplementationEGL::PollSyncToken(SyncToken sync_token, base::OnceClosure callback) {
  std::shared_ptr<gl::GLFence> fence = SyncTokenFences::Get().Find(sync_token);
  if (!fence || fence->HasCompleted()) {
    std::move(callback).Run();
    return;
  }
  base::SequencedTaskRunnerHandle::Get()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&GLES2ImplementationEGL::PollSyncToken, weak_factory_.GetWeakPtr(), sync_token,
                     std::move(callback)),
      kPollInterval);
}

// ---- GPU fences.

GLuint GLES2ImplementationEGL::CreateGpuFenceTALVENOR() {
  std::unique_ptr<gl::GLFence> fence = gl::GLFence::Create();
  if (!fence) return 0;
  const GLuint id = next_gpu_fence_id_++;
  gpu_fences_[id] = std::move(fence);
  return id;
}

GLuint GLES2ImplementationEGL::CreateClientGpuFenceTALVENOR(const gfx::GpuFence* source) {
  // Native fence handles cannot be imported here (gl::GLFence::IsGpuFenceSupported is false).
  return 0;
}

void GLES2ImplementationEGL::WaitGpuFenceTALVENOR(GLuint gpu_fence_id) {
  auto it = gpu_fences_.find(gpu_fence_id);
  if (it != gpu_fences_.end()) it->second->ServerWait();
}

void GLES2ImplementationEGL::DestroyGpuFenceTALVENOR(GLuint gpu_fence_id) {
  gpu_fences_.erase(gpu_fence_id);
}

// ---- The transfer buffer and mapped blocks.

void* GLES2ImplementationEGL::MapBufferTALVENOR(GLuint target, GLenum access) {
  if (target != GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR || access != GL_READ_ONLY) return nullptr;
  GLint64 size = 0;
  glGetBufferParameteri64v(GL_PIXEL_PACK_BUFFER, GL_BUFFER_SIZE, &size);
  if (size <= 0) return nullptr;
  return Checked("MapBufferTALVENOR",
                 [&] { return glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, size, GL_MAP_READ_BIT); });
}

GLboolean GLES2ImplementationEGL::UnmapBufferTALVENOR(GLuint target) {
  if (target != GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR) return GL_FALSE;
  return Checked("UnmapBufferTALVENOR", [&] { return glUnmapBuffer(GL_PIXEL_PACK_BUFFER); });
}

void* GLES2ImplementationEGL::MapBufferSubDataTALVENOR(GLuint target, GLintptr offset,
                                                       GLsizeiptr size, GLenum access) {
  if (access != GL_WRITE_ONLY || offset < 0 || size <= 0) return nullptr;
  auto block = std::make_unique<MappedBlock>();
  block->bytes.resize(size);
  block->target = BufferTarget(target);
  block->offset = offset;
  mapped_blocks_.push_back(std::move(block));
  return mapped_blocks_.back()->bytes.data();
}

void* GLES2ImplementationEGL::MapTexSubImage2DTALVENOR(GLenum target, GLint level, GLint xoffset,
                                                       GLint yoffset, GLsizei width, GLsizei height,
                                                       GLenum format, GLenum type, GLenum access) {
  const int bytes_per_pixel = ReadPixelsBytesPerPixel(format, type);
  if (access != GL_WRITE_ONLY || bytes_per_pixel == 0 || width <= 0 || height <= 0) return nullptr;
  auto block = std::make_unique<MappedBlock>();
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
    if (block.bytes.data() != mem || block.is_texture) continue;
    BufferSubData(block.target, block.offset, block.bytes.size(), block.bytes.data());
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
  Checked("TexStorage2DImageTALVENOR",
          [&] { glTexStorage2D(target, 1, internal_format, width, height); });
}

void GLES2ImplementationEGL::DiscardFramebufferEXT(GLenum target, GLsizei count,
                                                   const GLenum* attachments) {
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
  BindFragDataLocationIndexedEXT(program, color_number, 0, name);
}

void GLES2ImplementationEGL::BindFragDataLocationIndexedEXT(GLuint program, GLuint color_number,
                                                            GLuint index, const char* name) {
  static const auto bind = reinterpret_cast<PFNGLBINDFRAGDATALOCATIONINDEXEDEXTPROC>(
      eglGetProcAddress("glBindFragDataLocationIndexedEXT"));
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
  if (width <= 0 || height <= 0) return;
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
  GLint read_framebuffer = 0;
  GLint texture_binding = 0;
  GLint pack_buffer = 0;
  GLint unpack_buffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_binding);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack_buffer);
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
    for (GLsizei top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
      std::memcpy(row.data(), &pixels[top * row_bytes], row_bytes);
      std::memcpy(&pixels[top * row_bytes], &pixels[bottom * row_bytes], row_bytes);
      std::memcpy(&pixels[bottom * row_bytes], row.data(), row_bytes);
    }
  }
  for (size_t i = 0; (premultiply || unmultiply) && i < pixels.size(); i += 4) {
    const unsigned alpha = pixels[i + 3];
    for (size_t c = 0; c < 3; ++c) {
      if (premultiply) {
        pixels[i + c] = static_cast<uint8_t>((pixels[i + c] * alpha + 127) / 255);
      } else if (alpha) {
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
  CheckError("CopySubTextureTALVENOR");
}

// ---- Calls with no GL counterpart, recorded for the presenter or ignored.

void GLES2ImplementationEGL::CoverageModulationTALVENOR(GLenum components) {}
void GLES2ImplementationEGL::InsertEventMarkerEXT(GLsizei length, const GLchar* marker) {}
void GLES2ImplementationEGL::PushGroupMarkerEXT(GLsizei length, const GLchar* marker) {}
void GLES2ImplementationEGL::PopGroupMarkerEXT() {}
void GLES2ImplementationEGL::WindowRectanglesEXT(GLenum mode, GLsizei count, const GLint* box) {}

bool GLES2ImplementationEGL::LockDiscardableTextureTALVENOR(GLuint texture_id) { return true; }
void GLES2ImplementationEGL::UnlockDiscardableTextureTALVENOR(GLuint texture_id) {}

void GLES2ImplementationEGL::TraceBeginTALVENOR(const char* category_name, const char* trace_name) {
  Record("TraceBeginTALVENOR", {});
}

void GLES2ImplementationEGL::TraceEndTALVENOR() { Record("TraceEndTALVENOR", {}); }

void GLES2ImplementationEGL::DiscardBackbufferTALVENOR() {
  Record("DiscardBackbufferTALVENOR", {});
}

void GLES2ImplementationEGL::SetDrawRectangleTALVENOR(GLint x, GLint y, GLint width, GLint height) {
  Record("SetDrawRectangleTALVENOR", {double(x), double(y), double(width), double(height)});
}

void GLES2ImplementationEGL::SetEnableDCLayersTALVENOR(GLboolean enable) {
  Record("SetEnableDCLayersTALVENOR", {double(enable)});
}

void GLES2ImplementationEGL::ResizeTALVENOR(GLuint width, GLuint height, GLfloat scale_factor,
                                            GLcolorSpace color_space, GLboolean alpha) {
  Record("ResizeTALVENOR", {double(width), double(height), scale_factor, double(alpha)});
  const gfx::Size size(static_cast<int>(width), static_cast<int>(height));
  if (surface_->GetSize() == size) return;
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
  std::vector<double> ids(textures, textures + std::max<GLsizei>(count, 0));
  Record("ScheduleCALayerInUseQueryTALVENOR", std::move(ids));
}

void GLES2ImplementationEGL::ScheduleDCLayerTALVENOR(
    GLuint texture_0, GLuint texture_1, GLint z_order, GLint content_x, GLint content_y,
    GLint content_width, GLint content_height, GLint quad_x, GLint quad_y, GLint quad_width,
    GLint quad_height, GLfloat transform_c1r1, GLfloat transform_c2r1, GLfloat transform_c1r2,
    GLfloat transform_c2r2, GLfloat transform_tx, GLfloat transform_ty, GLboolean is_clipped,
    GLint clip_x, GLint clip_y, GLint clip_width, GLint clip_height, GLuint protected_video_type) {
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

// ---- Shared images.

GLuint GLES2ImplementationEGL::CreateAndTexStorage2DSharedImageTALVENOR(const Mailbox& mailbox) {
  if (!mailbox.IsSharedImage()) return ConsumeLegacyMailbox(mailbox);
  auto texture = std::make_unique<SharedImageTexture>();
  if (shared_images_) texture->representation = shared_images_->ProduceGLTexture(mailbox);
  if (!texture->representation) return 0;
  // The representation makes its texture when it is first filled; a read opened and closed
  // at once makes it, with the image's pixels, so that the client has its name.
  GLuint id = 0;
  if (auto probe =
          texture->representation->BeginScopedAccess(GL_SHARED_IMAGE_ACCESS_MODE_READ_TALVENOR)) {
    id = probe->texture_id();
  }
  if (id) shared_image_textures_[id] = std::move(texture);
  return id;
}

void GLES2ImplementationEGL::BeginSharedImageAccessDirectTALVENOR(GLuint texture, GLenum mode) {
  auto it = shared_image_textures_.find(texture);
  // Like GL with a texture that is not a shared image, or one already open: nothing happens.
  if (it == shared_image_textures_.end() || it->second->access) return;
  it->second->access = it->second->representation->BeginScopedAccess(mode);
}

void GLES2ImplementationEGL::EndSharedImageAccessDirectTALVENOR(GLuint texture) {
  auto it = shared_image_textures_.find(texture);
  if (it != shared_image_textures_.end()) it->second->access.reset();
}

// Each access is filled and written back on its own, so a batch needs no bracket of its own.
void GLES2ImplementationEGL::BeginBatchReadAccessSharedImageTALVENOR() {}
void GLES2ImplementationEGL::EndBatchReadAccessSharedImageTALVENOR() {}

void GLES2ImplementationEGL::BindTexture(GLenum target, GLuint texture) {
  auto it = target == GL_TEXTURE_EXTERNAL_OES ? shared_image_textures_.find(texture)
                                              : shared_image_textures_.end();
  if (it != shared_image_textures_.end()) {
    // A shared image's texture is 2-D, which GL does not take as an external texture: its
    // external view stands in, or nothing when none can be made.
    SharedImageTexture& image = *it->second;
    if (!image.external_view) image.external_view = gl::ExternalTexture::FromTexture2D(texture);
    texture = image.external_view ? image.external_view->id() : 0;
  }
  Checked("BindTexture", [&] { return glBindTexture(target, texture); });
}

void GLES2ImplementationEGL::DeleteTextures(GLsizei n, const GLuint* textures) {
  std::vector<GLuint> plain;
  for (GLsizei i = 0; i < n; ++i) {
    // A shared image's texture belongs to its representation, which deletes it.
    if (!shared_image_textures_.erase(textures[i])) plain.push_back(textures[i]);
  }
  Checked("DeleteTextures", [&] { glDeleteTextures(plain.size(), plain.data()); });
}

}  // namespace gpu::gles2
