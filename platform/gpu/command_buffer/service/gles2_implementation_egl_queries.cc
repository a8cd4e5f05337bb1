// Queries: GL's own where it has the target, otherwise a fence made at the query's end,
// polled for availability and waited for, boundedly, when the result is read.
#include <optional>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"

namespace gpu::gles2 {
namespace {

// How often a signalled query is polled for.
constexpr base::TimeDelta kQueryPollInterval = base::Milliseconds(1);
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

}  // namespace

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
      kQueryPollInterval);
}

}  // namespace gpu::gles2
