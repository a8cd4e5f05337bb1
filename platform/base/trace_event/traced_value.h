#ifndef PLATFORM_BASE_TRACE_EVENT_TRACED_VALUE_H_
#define PLATFORM_BASE_TRACE_EVENT_TRACED_VALUE_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/platform_export.h"

namespace base::trace_event {

// A trace argument that writes itself as JSON text.
class ConvertableToTraceFormat {
 public:
  virtual ~ConvertableToTraceFormat() = default;
  virtual void AppendAsTraceFormat(std::string* out) const = 0;
};

// A structured trace argument built like a writer: the root is a dictionary; Begin*/End* open
// and close nested dictionaries and arrays. Set* write into the current dictionary, Append*
// into the current array. Keys keep their insertion order.
class LOOM_PLATFORM_EXPORT TracedValue : public ConvertableToTraceFormat {
 public:
  TracedValue();
  TracedValue(const TracedValue&) = delete;
  TracedValue& operator=(const TracedValue&) = delete;
  ~TracedValue() override;

  void SetInteger(std::string_view name, int64_t value);
  void SetDouble(std::string_view name, double value);
  void SetBoolean(std::string_view name, bool value);
  void SetString(std::string_view name, std::string_view value);
  void BeginDictionary(std::string_view name);
  void BeginArray(std::string_view name);

  void AppendInteger(int64_t value);
  void AppendDouble(double value);
  void AppendBoolean(bool value);
  void AppendString(std::string_view value);
  void BeginDictionary();
  void BeginArray();

  void EndDictionary();
  void EndArray();

  // Compact JSON of the root dictionary.
  void AppendAsTraceFormat(std::string* out) const override;

 protected:
  // The root dictionary as JSON; `indent` < 0 writes it compact.
  std::string ToJSONWithIndent(int indent) const;

 private:
  class Writer;
  std::unique_ptr<Writer> writer_;
};

// A traced value read back as text, e.g. to log an object's state.
class LOOM_PLATFORM_EXPORT TracedValueJSON : public TracedValue {
 public:
  std::string ToJSON() const;
  // Indented over several lines.
  std::string ToFormattedJSON() const;
};

}  // namespace base::trace_event

#endif  // PLATFORM_BASE_TRACE_EVENT_TRACED_VALUE_H_
