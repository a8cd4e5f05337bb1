#ifndef PLATFORM_GL_EXTENSION_LIST_H_
#define PLATFORM_GL_EXTENSION_LIST_H_

#include <string_view>

namespace gl {

// Whether the space-separated extension `list` names `name` as a whole word.
bool HasExtensionName(std::string_view list, std::string_view name);

}  // namespace gl

#endif  // PLATFORM_GL_EXTENSION_LIST_H_
