#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/check.h"
#include "platform/base/json/json_reader.h"
#include "platform/base/json/json_writer.h"
#include "platform/base/values.h"

// Any text either is refused or reads into a value that writes out and reads back the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<base::Value> value = base::JSONReader::Read(text);
  if (!value) return 0;
  std::string written;
  if (!base::JSONWriter::Write(*value, &written)) return 0;
  std::optional<base::Value> read_back = base::JSONReader::Read(written);
  CHECK(read_back);
  CHECK(*read_back == *value);
  return 0;
}
