#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_GEOMETRY_BINDING_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_GEOMETRY_BINDING_H_

#include <cstdint>

#include "platform/gl/gl_bindings.h"

namespace gpu::gles2 {
class GLES2Interface;
}  // namespace gpu::gles2

namespace loom {

// One vertex of the GL renderer's quads, in buffer order.
struct GeometryVertex {
  // Position; z is always 0.
  float x;
  float y;
  float z;
  // Texture coordinate.
  float u;
  float v;
  // 4 x the quad's number in its batch + the corner (0 to 3).
  float index;
};
static_assert(sizeof(GeometryVertex) == 24);

struct GeometryQuad {
  GeometryVertex v0{};
  GeometryVertex v1{};
  GeometryVertex v2{};
  GeometryVertex v3{};
};
static_assert(sizeof(GeometryQuad) == 96);

// The two triangles of a quad: (0, 1, 2) and (3, 0, 2) of its vertices.
struct GeometryQuadIndex {
  uint16_t data[6]{};
};
static_assert(sizeof(GeometryQuadIndex) == 12);

// Binds `elements_vbo` and `vertices_vbo` and points the position (attribute 0), texture
// coordinate (1) and index (2) at the vertex layout above.
void BindQuadGeometry(gpu::gles2::GLES2Interface* gl, GLuint elements_vbo, GLuint vertices_vbo);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_GEOMETRY_BINDING_H_
