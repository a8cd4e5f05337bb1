/*
 * Reads, compares and puts back the state of the current GL context through one table of items,
 * each pairing a reader with a writer over a list of doubles. The Add functions fill the table
 * once, and the snapshot methods walk it by index, so value i of a snapshot belongs to item i.
 * Capture runs the readers, ChangesSince compares two stored snapshots, and the restore methods
 * run the writers in table order. That order matters, because some writers act on an object that
 * an earlier one has bound. The context must be current while the table is built, read or written.
 */
#include "testing/gl/gl_state_snapshot.h"

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/gl/gl_bindings.h"

namespace gl {
namespace {

using StateValues = std::vector<double>;

// One piece of state: how to read it and how to put a read value back.
struct StateItem {
  // Labels the item in the lines of ChangesSince, so it names the values in the order in which
  // they are read.
  std::string name;
  std::function<StateValues()> read;
  // Takes a list of the length and order that `read` returns; the writers index it without
  // checking its size.
  std::function<void(const StateValues&)> write;
  // Set by every draw or clear into a target before it counts on it.
  bool of_target = false;
};

// `count` must be at least the number of values GL writes for `pname`, such as 4 for GL_VIEWPORT,
// or the query writes past the vector. Doubles hold any 32-bit integer exactly, so nothing is lost
// on the way back.
StateValues ReadInts(GLenum pname, int count) {
  std::vector<GLint> ints(static_cast<size_t>(count), 0);
  glGetIntegerv(pname, ints.data());
  return StateValues(ints.begin(), ints.end());
}

// Widening a float to double is exact, so casting it back in a writer gives the same float.
StateValues ReadFloats(GLenum pname, int count) {
  std::vector<GLfloat> floats(static_cast<size_t>(count), 0);
  glGetFloatv(pname, floats.data());
  return StateValues(floats.begin(), floats.end());
}

// Flags become 0 or 1 in the list, which lets them share an item with integers or floats.
StateValues ReadBools(GLenum pname, int count) {
  std::vector<GLboolean> bools(static_cast<size_t>(count), GL_FALSE);
  glGetBooleanv(pname, bools.data());
  return StateValues(bools.begin(), bools.end());
}

GLint Int(const StateValues& values, size_t i) { return static_cast<GLint>(values[i]); }
// Goes through GLint because GL returned a signed integer: a mask with all 32 bits set can read as
// -1, which becomes 0xFFFFFFFF here. Converting a negative double straight to an unsigned type is
// undefined in C++.
GLuint Uint(const StateValues& values, size_t i) {
  return static_cast<GLuint>(static_cast<GLint>(values[i]));
}
GLenum Enum(const StateValues& values, size_t i) { return static_cast<GLenum>(values[i]); }
GLfloat Float(const StateValues& values, size_t i) { return static_cast<GLfloat>(values[i]); }
GLboolean Bool(const StateValues& values, size_t i) { return values[i] != 0 ? GL_TRUE : GL_FALSE; }

// Adds one item per glEnable switch. To track another, add a row to the array; the label and both
// lambdas follow from it.
void AddCapabilities(std::vector<StateItem>& items) {
  const std::pair<const char*, GLenum> capabilities[] = {
      {"BLEND", GL_BLEND},
      {"CULL_FACE", GL_CULL_FACE},
      {"DEPTH_TEST", GL_DEPTH_TEST},
      {"DITHER", GL_DITHER},
      {"POLYGON_OFFSET_FILL", GL_POLYGON_OFFSET_FILL},
      {"PRIMITIVE_RESTART_FIXED_INDEX", GL_PRIMITIVE_RESTART_FIXED_INDEX},
      {"RASTERIZER_DISCARD", GL_RASTERIZER_DISCARD},
      {"SAMPLE_ALPHA_TO_COVERAGE", GL_SAMPLE_ALPHA_TO_COVERAGE},
      {"SAMPLE_COVERAGE", GL_SAMPLE_COVERAGE},
      {"SCISSOR_TEST", GL_SCISSOR_TEST},
      {"STENCIL_TEST", GL_STENCIL_TEST},
  };
  for (const auto& [name, cap] : capabilities) {
    // The lambdas outlive this loop and the local array, so they hold a copy of `cap`. The init
    // capture gives that copy a name of its own, as C++17 does not let a lambda capture a
    // structured binding directly.
    items.push_back({std::string("enabled ") + name,
                     [cap = cap] { return StateValues{static_cast<double>(glIsEnabled(cap))}; },
                     [cap = cap](const StateValues& v) { v[0] != 0 ? glEnable(cap) : glDisable(cap); }});
  }
}

// Bindings of the context itself; the vertex array goes before the state it holds.
void AddBindings(std::vector<StateItem>& items) {
  // Draw and read framebuffers are separate items because they can differ; binding GL_FRAMEBUFFER
  // would set both to the same one.
  items.push_back(
      {"DRAW_FRAMEBUFFER_BINDING", [] { return ReadInts(GL_DRAW_FRAMEBUFFER_BINDING, 1); },
       [](const StateValues& v) { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Uint(v, 0)); }});
  items.push_back(
      {"READ_FRAMEBUFFER_BINDING", [] { return ReadInts(GL_READ_FRAMEBUFFER_BINDING, 1); },
       [](const StateValues& v) { glBindFramebuffer(GL_READ_FRAMEBUFFER, Uint(v, 0)); }});
  items.push_back({"RENDERBUFFER_BINDING", [] { return ReadInts(GL_RENDERBUFFER_BINDING, 1); },
                   [](const StateValues& v) { glBindRenderbuffer(GL_RENDERBUFFER, Uint(v, 0)); }});
  items.push_back({"CURRENT_PROGRAM", [] { return ReadInts(GL_CURRENT_PROGRAM, 1); },
                   [](const StateValues& v) { glUseProgram(Uint(v, 0)); }});
  items.push_back({"VERTEX_ARRAY_BINDING", [] { return ReadInts(GL_VERTEX_ARRAY_BINDING, 1); },
                   [](const StateValues& v) { glBindVertexArray(Uint(v, 0)); }});
  items.push_back(
      {"TRANSFORM_FEEDBACK_BINDING", [] { return ReadInts(GL_TRANSFORM_FEEDBACK_BINDING, 1); },
       [](const StateValues& v) { glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, Uint(v, 0)); }});
  // The element array binding is stored in the vertex array object, so its writer has to run after
  // the vertex array item above, or it would change whichever array the test left bound. The
  // uniform and transform feedback rows cover the general binding points, not the indexed ones.
  const std::tuple<const char*, GLenum, GLenum> buffers[] = {
      {"ELEMENT_ARRAY_BUFFER_BINDING", GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER},
      {"ARRAY_BUFFER_BINDING", GL_ARRAY_BUFFER_BINDING, GL_ARRAY_BUFFER},
      {"COPY_READ_BUFFER_BINDING", GL_COPY_READ_BUFFER_BINDING, GL_COPY_READ_BUFFER},
      {"COPY_WRITE_BUFFER_BINDING", GL_COPY_WRITE_BUFFER_BINDING, GL_COPY_WRITE_BUFFER},
      {"PIXEL_PACK_BUFFER_BINDING", GL_PIXEL_PACK_BUFFER_BINDING, GL_PIXEL_PACK_BUFFER},
      {"PIXEL_UNPACK_BUFFER_BINDING", GL_PIXEL_UNPACK_BUFFER_BINDING, GL_PIXEL_UNPACK_BUFFER},
      {"UNIFORM_BUFFER_BINDING", GL_UNIFORM_BUFFER_BINDING, GL_UNIFORM_BUFFER},
      {"TRANSFORM_FEEDBACK_BUFFER_BINDING", GL_TRANSFORM_FEEDBACK_BUFFER_BINDING,
       GL_TRANSFORM_FEEDBACK_BUFFER},
  };
  for (const auto& [name, pname, target] : buffers) {
    items.push_back({name, [pname = pname] { return ReadInts(pname, 1); },
                     [target = target](const StateValues& v) { glBindBuffer(target, Uint(v, 0)); }});
  }
  // May be written before the texture units are, since OnUnit puts the active unit back after each
  // of them.
  items.push_back({"ACTIVE_TEXTURE", [] { return ReadInts(GL_ACTIVE_TEXTURE, 1); },
                   [](const StateValues& v) { glActiveTexture(Enum(v, 0)); }});
}

// Searches the extension string for `name`. When GL returns no string the answer is false, and
// strstr is not called with null.
bool HasExtension(const char* name) {
  const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return extensions && std::strstr(extensions, name);
}

// Runs `use` with `unit` active, the active unit unchanged afterwards.
template <typename Use>
auto OnUnit(GLint unit, Use use) {
  GLint active = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  // The unit enums are consecutive, so unit 3 selects GL_TEXTURE0 + 3, which is GL_TEXTURE3.
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  auto result = use();
  glActiveTexture(static_cast<GLenum>(active));
  return result;
}

// Adds, for each unit, one item per texture target and one for the sampler: 5 per unit, or 6 with
// external textures. On a context with 32 units and no external textures that makes 160 items,
// labelled like "unit 3 TEXTURE_BINDING_2D".
void AddTextureUnits(std::vector<StateItem>& items) {
  std::vector<std::tuple<const char*, GLenum, GLenum>> targets = {
      {"TEXTURE_BINDING_2D", GL_TEXTURE_BINDING_2D, GL_TEXTURE_2D},
      {"TEXTURE_BINDING_CUBE_MAP", GL_TEXTURE_BINDING_CUBE_MAP, GL_TEXTURE_CUBE_MAP},
      {"TEXTURE_BINDING_3D", GL_TEXTURE_BINDING_3D, GL_TEXTURE_3D},
      {"TEXTURE_BINDING_2D_ARRAY", GL_TEXTURE_BINDING_2D_ARRAY, GL_TEXTURE_2D_ARRAY},
  };
  // Without the extension this enum is invalid, and querying it would raise a GL error in the
  // middle of a capture.
  if (HasExtension("GL_OES_EGL_image_external")) {
    targets.emplace_back("TEXTURE_BINDING_EXTERNAL_OES", GL_TEXTURE_BINDING_EXTERNAL_OES,
                         GL_TEXTURE_EXTERNAL_OES);
  }
  // The combined limit counts the units of all shader stages together, so units used by vertex
  // shaders are covered too.
  GLint units = 0;
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  for (GLint unit = 0; unit < units; ++unit) {
    const std::string prefix = "unit " + std::to_string(unit) + " ";
    for (const auto& [name, pname, target] : targets) {
      items.push_back(
          {prefix + name,
           [unit, pname = pname] { return OnUnit(unit, [pname = pname] { return ReadInts(pname, 1); }); },
           [unit, target = target](const StateValues& v) {
             // A texture binding belongs to the active unit, so the unit has to be switched for
             // the write as well as for the read.
             OnUnit(unit, [&] {
               glBindTexture(target, Uint(v, 0));
               // OnUnit stores and returns what the callable gives, so a callable returning void
               // would not compile; the value itself is ignored.
               return 0;
             });
           }});
    }
    // Reading the sampler depends on the active unit, but glBindSampler takes the unit as a plain
    // index from 0, so the writer needs no switch.
    items.push_back(
        {prefix + "SAMPLER_BINDING",
         [unit] { return OnUnit(unit, [] { return ReadInts(GL_SAMPLER_BINDING, 1); }); },
         [unit](const StateValues& v) { glBindSampler(static_cast<GLuint>(unit), Uint(v, 0)); }});
  }
}

// Enabled arrays and divisors of the bound vertex array.
void AddVertexAttributes(std::vector<StateItem>& items) {
  // The reads and writes below act on the vertex array bound at that moment. On Restore this is
  // the snapshot's own array, because the bindings are written first. Two snapshots taken with
  // different arrays bound compare the attributes of different arrays.
  GLint attributes = 0;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
  for (GLint i = 0; i < attributes; ++i) {
    const auto index = static_cast<GLuint>(i);
    items.push_back(
        {"vertex attribute " + std::to_string(i) + " enabled and divisor",
         [index] {
           GLint enabled = 0;
           GLint divisor = 0;
           glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
           glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
           return StateValues{static_cast<double>(enabled), static_cast<double>(divisor)};
         },
         [index](const StateValues& v) {
           v[0] != 0 ? glEnableVertexAttribArray(index) : glDisableVertexAttribArray(index);
           glVertexAttribDivisor(index, Uint(v, 1));
         }});
  }
}

// Values that one GL call sets together share an item, because the setter needs all of them:
// changing just the alpha blend factor still reports and restores all four. The trailing `true`
// marks the items RestoreTargetState writes.
void AddRasterState(std::vector<StateItem>& items) {
  items.push_back(
      {"VIEWPORT", [] { return ReadInts(GL_VIEWPORT, 4); },
       [](const StateValues& v) { glViewport(Int(v, 0), Int(v, 1), Int(v, 2), Int(v, 3)); }, true});
  items.push_back(
      {"SCISSOR_BOX", [] { return ReadInts(GL_SCISSOR_BOX, 4); },
       [](const StateValues& v) { glScissor(Int(v, 0), Int(v, 1), Int(v, 2), Int(v, 3)); }, true});
  // The read order matches the parameters of glBlendFuncSeparate: source and destination for RGB,
  // then source and destination for alpha.
  items.push_back({"BLEND_SRC_RGB, BLEND_DST_RGB, BLEND_SRC_ALPHA, BLEND_DST_ALPHA",
                   [] {
                     StateValues v;
                     for (GLenum pname : {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA,
                                          GL_BLEND_DST_ALPHA}) {
                       v.push_back(ReadInts(pname, 1)[0]);
                     }
                     return v;
                   },
                   [](const StateValues& v) {
                     glBlendFuncSeparate(Enum(v, 0), Enum(v, 1), Enum(v, 2), Enum(v, 3));
                   }});
  items.push_back({"BLEND_EQUATION_RGB, BLEND_EQUATION_ALPHA",
                   [] {
                     return StateValues{ReadInts(GL_BLEND_EQUATION_RGB, 1)[0],
                                        ReadInts(GL_BLEND_EQUATION_ALPHA, 1)[0]};
                   },
                   [](const StateValues& v) { glBlendEquationSeparate(Enum(v, 0), Enum(v, 1)); }});
  items.push_back({"BLEND_COLOR", [] { return ReadFloats(GL_BLEND_COLOR, 4); },
                   [](const StateValues& v) {
                     glBlendColor(Float(v, 0), Float(v, 1), Float(v, 2), Float(v, 3));
                   }});
  items.push_back(
      {"COLOR_WRITEMASK", [] { return ReadBools(GL_COLOR_WRITEMASK, 4); },
       [](const StateValues& v) { glColorMask(Bool(v, 0), Bool(v, 1), Bool(v, 2), Bool(v, 3)); }});
  items.push_back({"COLOR_CLEAR_VALUE", [] { return ReadFloats(GL_COLOR_CLEAR_VALUE, 4); },
                   [](const StateValues& v) {
                     glClearColor(Float(v, 0), Float(v, 1), Float(v, 2), Float(v, 3));
                   },
                   true});
  items.push_back(
      {"CULL_FACE_MODE, FRONT_FACE",
       [] {
         return StateValues{ReadInts(GL_CULL_FACE_MODE, 1)[0], ReadInts(GL_FRONT_FACE, 1)[0]};
       },
       [](const StateValues& v) {
         glCullFace(Enum(v, 0));
         glFrontFace(Enum(v, 1));
       }});
  items.push_back({"LINE_WIDTH", [] { return ReadFloats(GL_LINE_WIDTH, 1); },
                   [](const StateValues& v) { glLineWidth(Float(v, 0)); }});
  items.push_back({"POLYGON_OFFSET_FACTOR, POLYGON_OFFSET_UNITS",
                   [] {
                     return StateValues{ReadFloats(GL_POLYGON_OFFSET_FACTOR, 1)[0],
                                        ReadFloats(GL_POLYGON_OFFSET_UNITS, 1)[0]};
                   },
                   [](const StateValues& v) { glPolygonOffset(Float(v, 0), Float(v, 1)); }});
  items.push_back({"SAMPLE_COVERAGE_VALUE, SAMPLE_COVERAGE_INVERT",
                   [] {
                     return StateValues{ReadFloats(GL_SAMPLE_COVERAGE_VALUE, 1)[0],
                                        ReadBools(GL_SAMPLE_COVERAGE_INVERT, 1)[0]};
                   },
                   [](const StateValues& v) { glSampleCoverage(Float(v, 0), Bool(v, 1)); }});
  // The hint enum serves both as the name to query and as the target to set, so one pair of
  // lambdas fits both hints.
  for (GLenum hint : {GL_GENERATE_MIPMAP_HINT, GL_FRAGMENT_SHADER_DERIVATIVE_HINT}) {
    items.push_back({hint == GL_GENERATE_MIPMAP_HINT ? "GENERATE_MIPMAP_HINT"
                                                     : "FRAGMENT_SHADER_DERIVATIVE_HINT",
                     [hint] { return ReadInts(hint, 1); },
                     [hint](const StateValues& v) { glHint(hint, Enum(v, 0)); }});
  }
}

// The clear values are marked as target state; the depth test, depth range and stencil items are
// not, so they come back only with a full Restore.
void AddDepthAndStencil(std::vector<StateItem>& items) {
  items.push_back(
      {"DEPTH_WRITEMASK, DEPTH_FUNC",
       [] {
         return StateValues{ReadBools(GL_DEPTH_WRITEMASK, 1)[0], ReadInts(GL_DEPTH_FUNC, 1)[0]};
       },
       [](const StateValues& v) {
         glDepthMask(Bool(v, 0));
         glDepthFunc(Enum(v, 1));
       }});
  items.push_back({"DEPTH_CLEAR_VALUE", [] { return ReadFloats(GL_DEPTH_CLEAR_VALUE, 1); },
                   [](const StateValues& v) { glClearDepthf(Float(v, 0)); }, true});
  items.push_back({"DEPTH_RANGE", [] { return ReadFloats(GL_DEPTH_RANGE, 2); },
                   [](const StateValues& v) { glDepthRangef(Float(v, 0), Float(v, 1)); }});
  items.push_back({"STENCIL_CLEAR_VALUE", [] { return ReadInts(GL_STENCIL_CLEAR_VALUE, 1); },
                   [](const StateValues& v) { glClearStencil(Int(v, 0)); }, true});
  // Apart from `name` and `face`, the fields hold the enums to query for that face, not the values
  // of the state.
  struct Face {
    const char* name;
    GLenum face;
    GLenum func, ref, value_mask, fail, depth_fail, depth_pass, write_mask;
  };
  const Face faces[] = {
      {"front", GL_FRONT, GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL,
       GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS, GL_STENCIL_WRITEMASK},
      {"back", GL_BACK, GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK,
       GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS,
       GL_STENCIL_BACK_WRITEMASK},
  };
  for (const Face& f : faces) {
    items.push_back({std::string("stencil ") + f.name +
                         " func, ref, value mask, fail, depth fail, depth pass, write mask",
                     [f] {
                       StateValues v;
                       // This order fixes the indexes used by the writer: 0 func, 1 ref, 2 value
                       // mask, 3 fail, 4 depth fail, 5 depth pass, 6 write mask. Change the two
                       // together, along with the label.
                       for (GLenum pname : {f.func, f.ref, f.value_mask, f.fail, f.depth_fail,
                                            f.depth_pass, f.write_mask}) {
                         v.push_back(ReadInts(pname, 1)[0]);
                       }
                       return v;
                     },
                     [f](const StateValues& v) {
                       // The reference is a signed value, while the masks are bit patterns and go
                       // through Uint.
                       glStencilFuncSeparate(f.face, Enum(v, 0), Int(v, 1), Uint(v, 2));
                       glStencilOpSeparate(f.face, Enum(v, 3), Enum(v, 4), Enum(v, 5));
                       glStencilMaskSeparate(f.face, Uint(v, 6));
                     }});
  }
}

// These parameters change how later transfers lay out client memory. A leftover UNPACK_ROW_LENGTH
// of 100, for example, makes the next upload of a 50 pixel wide image step 100 pixels from row to
// row.
void AddPixelStore(std::vector<StateItem>& items) {
  const std::pair<const char*, GLenum> parameters[] = {
      {"PACK_ALIGNMENT", GL_PACK_ALIGNMENT},
      {"PACK_ROW_LENGTH", GL_PACK_ROW_LENGTH},
      {"PACK_SKIP_ROWS", GL_PACK_SKIP_ROWS},
      {"PACK_SKIP_PIXELS", GL_PACK_SKIP_PIXELS},
      {"UNPACK_ALIGNMENT", GL_UNPACK_ALIGNMENT},
      {"UNPACK_ROW_LENGTH", GL_UNPACK_ROW_LENGTH},
      {"UNPACK_IMAGE_HEIGHT", GL_UNPACK_IMAGE_HEIGHT},
      {"UNPACK_SKIP_ROWS", GL_UNPACK_SKIP_ROWS},
      {"UNPACK_SKIP_PIXELS", GL_UNPACK_SKIP_PIXELS},
      {"UNPACK_SKIP_IMAGES", GL_UNPACK_SKIP_IMAGES},
  };
  for (const auto& [name, pname] : parameters) {
    items.push_back({name, [pname = pname] { return ReadInts(pname, 1); },
                     [pname = pname](const StateValues& v) { glPixelStorei(pname, Int(v, 0)); }});
  }
}

// Queries a test began and never ended; one left running makes the next Begin fail.
void AddActiveQueries(std::vector<StateItem>& items) {
  const std::pair<const char*, GLenum> targets[] = {
      {"ANY_SAMPLES_PASSED", GL_ANY_SAMPLES_PASSED},
      {"ANY_SAMPLES_PASSED_CONSERVATIVE", GL_ANY_SAMPLES_PASSED_CONSERVATIVE},
      {"TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN", GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN},
  };
  for (const auto& [name, target] : targets) {
    items.push_back({std::string("active query of ") + name,
                     [target = target] {
                       GLint query = 0;
                       glGetQueryiv(target, GL_CURRENT_QUERY, &query);
                       return StateValues{static_cast<double>(query)};
                     },
                     [target = target](const StateValues& v) {
                       // Asks again what runs now, as the snapshot knows only what ran then. With
                       // 0 in the snapshot and query 7 running, 7 is ended; with 5 in both, it is
                       // left running.
                       GLint query = 0;
                       glGetQueryiv(target, GL_CURRENT_QUERY, &query);
                       // One begun since cannot be begun again; one ended since is gone.
                       if (query != 0 && v[0] == 0) glEndQuery(target);
                     }});
  }
}

// Built with the first context read, whose limits every later read shares.
const std::vector<StateItem>& StateItems() {
  // The static initializer runs once, and the table is never deleted, so it stays usable while
  // other static objects are destroyed at exit.
  static const std::vector<StateItem>* const items = [] {
    auto* made = new std::vector<StateItem>();
    // Writers run in this order. The bindings come first so that the vertex attributes are written
    // into the restored vertex array.
    AddBindings(*made);
    AddTextureUnits(*made);
    AddVertexAttributes(*made);
    AddCapabilities(*made);
    AddRasterState(*made);
    AddDepthAndStencil(*made);
    AddPixelStore(*made);
    AddActiveQueries(*made);
    return made;
  }();
  return *items;
}

// Joins the values with commas: a viewport reads "0, 0, 640, 480".
std::string Describe(const StateValues& values) {
  std::ostringstream out;
  for (size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i];
  return out.str();
}

}  // namespace

// static
GLStateSnapshot GLStateSnapshot::Capture() {
  GLStateSnapshot snapshot;
  for (const StateItem& item : StateItems()) snapshot.values_.push_back(item.read());
  return snapshot;
}

// Both snapshots index the same table, which does not change once built, so equal indexes mean the
// same piece of state. An empty result means that no recorded value differs.
std::vector<std::string> GLStateSnapshot::ChangesSince(const GLStateSnapshot& earlier) const {
  std::vector<std::string> changes;
  const std::vector<StateItem>& items = StateItems();
  for (size_t i = 0; i < items.size(); ++i) {
    // Exact comparison is right here: the values are copies of what GL returned, not results of
    // arithmetic.
    if (values_[i] == earlier.values_[i]) continue;
    changes.push_back(items[i].name + ": was " + Describe(earlier.values_[i]) + ", now " +
                      Describe(values_[i]));
  }
  return changes;
}

// Writes every item, changed or not, in table order. The snapshot holds object names, not the
// objects, so anything deleted since the capture is not brought back.
void GLStateSnapshot::Restore() const {
  const std::vector<StateItem>& items = StateItems();
  for (size_t i = 0; i < items.size(); ++i) items[i].write(values_[i]);
}

// Leaves other differences in place, so a later comparison still reports bindings or capabilities
// that were left changed.
void GLStateSnapshot::RestoreTargetState() const {
  const std::vector<StateItem>& items = StateItems();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].of_target) items[i].write(values_[i]);
  }
}

}  // namespace gl
