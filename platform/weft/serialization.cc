/*
 * Copies bytes into message buffers and turns wire strings back into std::string.
 */
#include "platform/weft/serialization.h"

#include <cstring>
#include <string_view>

#include "platform/base/strings/string_util.h"
#include "platform/weft/validation_errors.h"

namespace weft::internal {

void CopyIntoMessage(void* destination, const void* source, size_t num_bytes) {
  std::memcpy(destination, source, num_bytes);
}

bool Serializer<StringDataView, std::string>::Deserialize(String_Data* input, std::string* output,
                                                          Message* message) {
  if (!input) {
    // Drops old contents: null and zero-length strings both read as empty.
    output->clear();
    return true;
  }
  // The length is passed explicitly, so zero bytes inside the text survive.
  output->assign(reinterpret_cast<const char*>(input->storage()), input->size());
  if (!base::IsStringUTF8(*output)) RecordInvalidStringDeserialization();
  return true;
}

}  // namespace weft::internal
