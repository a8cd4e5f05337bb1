/*
 * Describes the GL that a GPU context uses through one list of entry points, expanded where code
 * must go over all of them. The list declares the members of the function table here and counts
 * the filled ones in filledEntryCount, so a new line in it reaches both without further edits. The
 * extension set is separate: its init takes the query functions as arguments, asks them once and
 * keeps sorted names for later lookups. An interface holds a standard, an extension set and a
 * table as public members for its maker to fill in; validate then reads the standard and the
 * table, but not the extensions.
 */
#ifndef PLATFORM_SKIA_GR_GL_INTERFACE_H_
#define PLATFORM_SKIA_GR_GL_INTERFACE_H_

#include <GLES3/gl32.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_ref_cnt.h"

// One GL entry point of an interface: empty when the interface does not offer it.
template <typename Signature>
using GrGLFunction = std::function<Signature>;

// The entries of a GL interface, X(name, signature), in the table's order: first those a
// command buffer serves, then the string query and the program-binary entries, then entries
// that only a native GL driver offers.
#define GR_GL_INTERFACE_ENTRIES(X) \
  X(ActiveTexture, void(GLenum)) \
  X(AttachShader, void(GLuint, GLuint)) \
  X(BeginQuery, void(GLenum, GLuint)) \
  X(BindAttribLocation, void(GLuint, GLuint, const char*)) \
  X(BindBuffer, void(GLenum, GLuint)) \
  X(BindFragDataLocation, void(GLuint, GLuint, const char*)) \
  X(BindFragDataLocationIndexed, void(GLuint, GLuint, GLuint, const char*)) \
  X(BindFramebuffer, void(GLenum, GLuint)) \
  X(BindRenderbuffer, void(GLenum, GLuint)) \
  X(BindSampler, void(GLuint, GLuint)) \
  X(BindTexture, void(GLenum, GLuint)) \
  X(BindVertexArray, void(GLuint)) \
  X(BlendBarrier, void()) \
  X(BlendColor, void(GLclampf, GLclampf, GLclampf, GLclampf)) \
  X(BlendEquation, void(GLenum)) \
  X(BlendFunc, void(GLenum, GLenum)) \
  X(BlitFramebuffer, void(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum)) \
  X(BufferData, void(GLenum, GLsizeiptr, const void*, GLenum)) \
  X(BufferSubData, void(GLenum, GLintptr, GLsizeiptr, const void*)) \
  X(CheckFramebufferStatus, GLenum(GLenum)) \
  X(Clear, void(GLbitfield)) \
  X(ClearColor, void(GLclampf, GLclampf, GLclampf, GLclampf)) \
  X(ClearStencil, void(GLint)) \
  X(ColorMask, void(GLboolean, GLboolean, GLboolean, GLboolean)) \
  X(CompileShader, void(GLuint)) \
  X(CompressedTexImage2D, void(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*)) \
  X(CompressedTexSubImage2D, void(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLsizei, const void*)) \
  X(CopyTexSubImage2D, void(GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei)) \
  X(CreateProgram, GLuint()) \
  X(CreateShader, GLuint(GLenum)) \
  X(CullFace, void(GLenum)) \
  X(DeleteBuffers, void(GLsizei, const GLuint*)) \
  X(DeleteFramebuffers, void(GLsizei, const GLuint*)) \
  X(DeleteProgram, void(GLuint)) \
  X(DeleteQueries, void(GLsizei, const GLuint*)) \
  X(DeleteRenderbuffers, void(GLsizei, const GLuint*)) \
  X(DeleteSamplers, void(GLsizei, const GLuint*)) \
  X(DeleteShader, void(GLuint)) \
  X(DeleteTextures, void(GLsizei, const GLuint*)) \
  X(DeleteVertexArrays, void(GLsizei, const GLuint*)) \
  X(DepthMask, void(GLboolean)) \
  X(Disable, void(GLenum)) \
  X(DisableVertexAttribArray, void(GLuint)) \
  X(DrawArrays, void(GLenum, GLint, GLsizei)) \
  X(DrawArraysInstanced, void(GLenum, GLint, GLsizei, GLsizei)) \
  X(DrawBuffers, void(GLsizei, const GLenum*)) \
  X(DrawElements, void(GLenum, GLsizei, GLenum, const void*)) \
  X(DrawElementsInstanced, void(GLenum, GLsizei, GLenum, const void*, GLsizei)) \
  X(DrawRangeElements, void(GLenum, GLuint, GLuint, GLsizei, GLenum, const void*)) \
  X(Enable, void(GLenum)) \
  X(EnableVertexAttribArray, void(GLuint)) \
  X(EndQuery, void(GLenum)) \
  X(Finish, void()) \
  X(Flush, void()) \
  X(FlushMappedBufferRange, void(GLenum, GLintptr, GLsizeiptr)) \
  X(FramebufferRenderbuffer, void(GLenum, GLenum, GLenum, GLuint)) \
  X(FramebufferTexture2D, void(GLenum, GLenum, GLenum, GLuint, GLint)) \
  X(FramebufferTexture2DMultisample, void(GLenum, GLenum, GLenum, GLuint, GLint, GLsizei)) \
  X(FrontFace, void(GLenum)) \
  X(GenBuffers, void(GLsizei, GLuint*)) \
  X(GenFramebuffers, void(GLsizei, GLuint*)) \
  X(GenerateMipmap, void(GLenum)) \
  X(GenQueries, void(GLsizei, GLuint*)) \
  X(GenRenderbuffers, void(GLsizei, GLuint*)) \
  X(GenSamplers, void(GLsizei, GLuint*)) \
  X(GenTextures, void(GLsizei, GLuint*)) \
  X(GenVertexArrays, void(GLsizei, GLuint*)) \
  X(GetBufferParameteriv, void(GLenum, GLenum, GLint*)) \
  X(GetError, GLenum()) \
  X(GetFramebufferAttachmentParameteriv, void(GLenum, GLenum, GLenum, GLint*)) \
  X(GetIntegerv, void(GLenum, GLint*)) \
  X(GetProgramInfoLog, void(GLuint, GLsizei, GLsizei*, char*)) \
  X(GetProgramiv, void(GLuint, GLenum, GLint*)) \
  X(GetQueryObjectuiv, void(GLuint, GLenum, GLuint*)) \
  X(GetQueryiv, void(GLenum, GLenum, GLint*)) \
  X(GetRenderbufferParameteriv, void(GLenum, GLenum, GLint*)) \
  X(GetShaderInfoLog, void(GLuint, GLsizei, GLsizei*, char*)) \
  X(GetShaderiv, void(GLuint, GLenum, GLint*)) \
  X(GetShaderPrecisionFormat, void(GLenum, GLenum, GLint*, GLint*)) \
  X(GetStringi, const GLubyte*(GLenum, GLuint)) \
  X(GetUniformLocation, GLint(GLuint, const char*)) \
  X(InsertEventMarker, void(GLsizei, const GLchar*)) \
  X(InvalidateFramebuffer, void(GLenum, GLsizei, const GLenum*)) \
  X(InvalidateSubFramebuffer, void(GLenum, GLsizei, const GLenum*, GLint, GLint, GLsizei, GLsizei)) \
  X(IsTexture, GLboolean(GLuint)) \
  X(LineWidth, void(GLfloat)) \
  X(LinkProgram, void(GLuint)) \
  X(MapBufferRange, void*(GLenum, GLintptr, GLsizeiptr, GLbitfield)) \
  X(MapBufferSubData, void*(GLuint, GLintptr, GLsizeiptr, GLenum)) \
  X(MapTexSubImage2D, void*(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLenum)) \
  X(PixelStorei, void(GLenum, GLint)) \
  X(PopGroupMarker, void()) \
  X(PushGroupMarker, void(GLsizei, const GLchar*)) \
  X(ReadBuffer, void(GLenum)) \
  X(ReadPixels, void(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)) \
  X(RenderbufferStorage, void(GLenum, GLenum, GLsizei, GLsizei)) \
  X(RenderbufferStorageMultisampleES2EXT, void(GLenum, GLsizei, GLenum, GLsizei, GLsizei)) \
  X(RenderbufferStorageMultisample, void(GLenum, GLsizei, GLenum, GLsizei, GLsizei)) \
  X(BindUniformLocation, void(GLuint, GLint, const char*)) \
  X(SamplerParameteri, void(GLuint, GLenum, GLint)) \
  X(SamplerParameteriv, void(GLuint, GLenum, const GLint*)) \
  X(Scissor, void(GLint, GLint, GLsizei, GLsizei)) \
  X(ShaderSource, void(GLuint, GLsizei, const GLchar* const*, const GLint*)) \
  X(StencilFunc, void(GLenum, GLint, GLuint)) \
  X(StencilFuncSeparate, void(GLenum, GLenum, GLint, GLuint)) \
  X(StencilMask, void(GLuint)) \
  X(StencilMaskSeparate, void(GLenum, GLuint)) \
  X(StencilOp, void(GLenum, GLenum, GLenum)) \
  X(StencilOpSeparate, void(GLenum, GLenum, GLenum, GLenum)) \
  X(TexImage2D, void(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)) \
  X(TexParameterf, void(GLenum, GLenum, GLfloat)) \
  X(TexParameterfv, void(GLenum, GLenum, const GLfloat*)) \
  X(TexParameteri, void(GLenum, GLenum, GLint)) \
  X(TexParameteriv, void(GLenum, GLenum, const GLint*)) \
  X(TexSubImage2D, void(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)) \
  X(TexStorage2D, void(GLenum, GLsizei, GLenum, GLsizei, GLsizei)) \
  X(DiscardFramebuffer, void(GLenum, GLsizei, const GLenum*)) \
  X(Uniform1f, void(GLint, GLfloat)) \
  X(Uniform1i, void(GLint, GLint)) \
  X(Uniform1fv, void(GLint, GLsizei, const GLfloat*)) \
  X(Uniform1iv, void(GLint, GLsizei, const GLint*)) \
  X(Uniform2f, void(GLint, GLfloat, GLfloat)) \
  X(Uniform2i, void(GLint, GLint, GLint)) \
  X(Uniform2fv, void(GLint, GLsizei, const GLfloat*)) \
  X(Uniform2iv, void(GLint, GLsizei, const GLint*)) \
  X(Uniform3f, void(GLint, GLfloat, GLfloat, GLfloat)) \
  X(Uniform3i, void(GLint, GLint, GLint, GLint)) \
  X(Uniform3fv, void(GLint, GLsizei, const GLfloat*)) \
  X(Uniform3iv, void(GLint, GLsizei, const GLint*)) \
  X(Uniform4f, void(GLint, GLfloat, GLfloat, GLfloat, GLfloat)) \
  X(Uniform4i, void(GLint, GLint, GLint, GLint, GLint)) \
  X(Uniform4fv, void(GLint, GLsizei, const GLfloat*)) \
  X(Uniform4iv, void(GLint, GLsizei, const GLint*)) \
  X(UniformMatrix2fv, void(GLint, GLsizei, GLboolean, const GLfloat*)) \
  X(UniformMatrix3fv, void(GLint, GLsizei, GLboolean, const GLfloat*)) \
  X(UniformMatrix4fv, void(GLint, GLsizei, GLboolean, const GLfloat*)) \
  X(UnmapBufferSubData, void(const void*)) \
  X(UnmapTexSubImage2D, void(const void*)) \
  X(UseProgram, void(GLuint)) \
  X(VertexAttrib1f, void(GLuint, GLfloat)) \
  X(VertexAttrib2fv, void(GLuint, const GLfloat*)) \
  X(VertexAttrib3fv, void(GLuint, const GLfloat*)) \
  X(VertexAttrib4fv, void(GLuint, const GLfloat*)) \
  X(VertexAttribDivisor, void(GLuint, GLuint)) \
  X(VertexAttribIPointer, void(GLuint, GLint, GLenum, GLsizei, const void*)) \
  X(VertexAttribPointer, void(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*)) \
  X(Viewport, void(GLint, GLint, GLsizei, GLsizei)) \
  X(CoverageModulation, void(GLenum)) \
  X(FenceSync, GLsync(GLenum, GLbitfield)) \
  X(IsSync, GLboolean(GLsync)) \
  X(ClientWaitSync, GLenum(GLsync, GLbitfield, GLuint64)) \
  X(WaitSync, void(GLsync, GLbitfield, GLuint64)) \
  X(DeleteSync, void(GLsync)) \
  X(GetInternalformativ, void(GLenum, GLenum, GLenum, GLsizei, GLint*)) \
  X(WindowRectangles, void(GLenum, GLsizei, const GLint*)) \
  X(GetString, const GLubyte*(GLenum)) \
  X(GetProgramBinary, void(GLuint, GLsizei, GLsizei*, GLenum*, void*)) \
  X(ProgramBinary, void(GLuint, GLenum, const void*, GLsizei)) \
  X(ProgramParameteri, void(GLuint, GLenum, GLint)) \
  X(DrawArraysIndirect, void(GLenum, const void*)) \
  X(DrawElementsIndirect, void(GLenum, GLenum, const void*)) \
  X(MultiDrawArraysIndirect, void(GLenum, const void*, GLsizei, GLsizei)) \
  X(MultiDrawElementsIndirect, void(GLenum, GLenum, const void*, GLsizei, GLsizei)) \
  X(SetFence, void(GLuint, GLenum)) \
  X(TestFence, GLboolean(GLuint)) \
  X(FinishFence, void(GLuint))

// The extensions a GL context offers, read once through its own entries.
class LOOM_PLATFORM_EXPORT GrGLExtensions {
 public:
  using GetStringFn = GrGLFunction<const GLubyte*(GLenum)>;
  using GetStringiFn = GrGLFunction<const GLubyte*(GLenum, GLuint)>;
  using GetIntegervFn = GrGLFunction<void(GLenum, GLint*)>;
  using EGLQueryStringFn = GrGLFunction<const char*(void* display, int name)>;

  // Reads the names: one by one through `get_stringi` when GL_VERSION says OpenGL ES 3 or later,
  // else from the GL_EXTENSIONS string. The EGL function and display add the display's
  // extensions when given. False, with no names kept, when a needed function is missing or
  // answers nothing.
  bool init(GrGLStandard standard, GetStringFn get_string, GetStringiFn get_stringi,
            GetIntegervFn get_integerv, EGLQueryStringFn egl_query_string = nullptr,
            void* egl_display = nullptr);

  // True only after init has returned true. An initialized set may still be empty, for example
  // when an ES 3 context reports a count of 0, so this, and not an empty names(), tells a failed
  // read from a context without extensions. A later init that fails turns it back to false.
  bool isInitialized() const { return initialized_; }
  // Finds the whole name, case included, by binary search; "GL_EXT" does not match "GL_EXT_foo".
  // `name` must not be null, since it is made into a std::string. Before a successful init the
  // list is empty and the answer is false, the same as for an extension that is absent.
  bool has(const char* name) const;
  // Sorted rather than in the order the driver gave: an answer of "GL_b GL_a" comes back as GL_a,
  // GL_b. The reference is to the object's own list, which the next init clears and replaces, so a
  // caller that needs the names beyond that must copy them.
  const std::vector<std::string>& names() const { return names_; }

 private:
  // Cleared at the start of init and set just before it returns true, after names_ has been
  // filled, so each early return leaves it false.
  bool initialized_ = false;
  // Kept sorted, because has() relies on it: code that adds a name here must insert it in order or
  // sort again, or lookups can miss names that are present. Init moves a finished list in, so the
  // vector is either empty or complete.
  std::vector<std::string> names_;
};

// The GL a GPU context speaks through: its standard, its extensions and a table of entry
// points. The simulated GPU draws with the raster back end and calls none of them; an interface
// that fills none stands for a context that has no GL of its own.
struct GrGLInterface : public SkRefCnt {
  // One std::function member for each line of the entry list, named with an f in front: Clear
  // becomes fClear. A default-made table has all of them empty. Calling an empty one throws
  // std::bad_function_call, so entries that validate does not ask for have to be tested before
  // use.
  struct Functions {
// Turns X(BindBuffer, void(GLenum, GLuint)) into a member fBindBuffer of type
// GrGLFunction<void(GLenum, GLuint)>. The comma inside the signature does not split the macro's
// arguments, because it stands within parentheses. The semicolon belongs to this macro, as the
// list puts nothing between its entries.
#define GR_GL_DECLARE_ENTRY(name, signature) GrGLFunction<signature> f##name;
    // The members follow the order of the list, so moving or adding an entry changes the layout of
    // this struct, and code that uses it has to be compiled again. A name may occur only once,
    // since a second would declare the same member twice.
    GR_GL_INTERFACE_ENTRIES(GR_GL_DECLARE_ENTRY)
#undef GR_GL_DECLARE_ENTRY
  };

  // Whether a context can be made over it: the standard is known, and when any entry is filled,
  // every entry that drawing cannot do without is.
  bool validate() const;
  // How many entries are filled.
  int filledEntryCount() const;

  // Starts as none, for which validate returns false whatever else is filled in, so whoever builds
  // an interface must set it even when the table stays empty. With kGLES_GrGLStandard and no
  // entries at all, validate returns true.
  GrGLStandard fStandard = kNone_GrGLStandard;
  // Filled by its own init, which validate neither calls nor checks: an interface can pass with
  // this still uninitialized, and has() then answers false whatever the name. Init takes its
  // functions as arguments, so entries such as fGetString and fGetStringi have to be passed to it
  // explicitly.
  GrGLExtensions fExtensions;
  // Either left wholly empty or filled with at least the entries validate names; anything between
  // is rejected. The 25 required entries alone pass, while the same set without fFinish has 24 and
  // fails. fGetStringi is not among them, though init needs such a function for ES 3 and later.
  Functions fFunctions;
};

#endif  // PLATFORM_SKIA_GR_GL_INTERFACE_H_
