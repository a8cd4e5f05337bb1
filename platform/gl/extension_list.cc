/*
 * Finds a name in a space-separated list by checking that each substring match is bounded by
 * spaces or the list's ends.
 */
#include "platform/gl/extension_list.h"

namespace gl {

bool HasExtensionName(std::string_view list, std::string_view name) {
  if (name.empty()) return false;
  // A failed match resumes one character later: "ab" in "abc ab" is rejected at 0, then accepted
  // at 4.
  for (size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1)) {
    const bool starts = at == 0 || list[at - 1] == ' ';
    const size_t end = at + name.size();
    const bool ends = end == list.size() || list[end] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace gl
