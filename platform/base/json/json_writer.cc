/*
 * Turns a Value into JSON text by recursion, appending straight to the caller's string. Write
 * picks the form by type, and containers call it again for each element with a depth one greater,
 * which is used only for indentation. The one value refused is a non-finite double: its false
 * passes up through every enclosing container and leaves the text written so far in the string.
 */
#include "platform/base/json/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/base/strings/utf8.h"

namespace base {
namespace {

class Writer {
 public:
  Writer(bool pretty, std::string* out) : pretty_(pretty), out_(out) {}

  bool Write(const Value& value, int depth) {
    switch (value.type()) {
      case Value::Type::NONE:
        out_->append("null");
        return true;
      case Value::Type::BOOLEAN:
        out_->append(value.GetBool() ? "true" : "false");
        return true;
      case Value::Type::INTEGER: {
        // The longest 32-bit int, "-2147483648", takes 11 characters, so the conversion cannot run
        // out of room.
        char text[16];
        auto result = std::to_chars(text, text + sizeof(text), value.GetInt());
        out_->append(text, result.ptr);
        return true;
      }
      case Value::Type::DOUBLE:
        return WriteDouble(value.GetDouble());
      case Value::Type::STRING:
        WriteString(value.GetString());
        return true;
      case Value::Type::DICT:
        return WriteDict(value.GetDict(), depth);
      case Value::Type::LIST:
        return WriteList(value.GetList(), depth);
    }
    return false;
  }

 private:
  bool WriteDouble(double value) {
    if (!std::isfinite(value)) return false;
    char text[32];
    // This form of to_chars gives the shortest text that reads back as the same double, at most 24
    // characters.
    auto result = std::to_chars(text, text + sizeof(text), value);
    std::string_view digits(text, static_cast<size_t>(result.ptr - text));
    out_->append(digits);
    // 2.0 converts to "2" and gets ".0" appended, while "1e+300" already has an exponent and stays
    // as it is.
    if (digits.find_first_of(".e") == std::string_view::npos) out_->append(".0");
    return true;
  }

  void WriteString(std::string_view text) {
    out_->push_back('"');
    // The loop has no step of its own: it relies on the UTF-8 reader to advance pos, for invalid
    // input too.
    for (size_t pos = 0; pos < text.size();) {
      const size_t start = pos;
      const uint32_t code_point = internal::ReadUTF8CodePoint(text, &pos);
      if (code_point == internal::kInvalidCodePoint) {
        out_->append("\\uFFFD");
      } else if (code_point >= 0x80) {
        // Copies the original bytes of a valid sequence, so non-ASCII text is not escaped.
        out_->append(text.substr(start, pos - start));
      } else {
        WriteAscii(static_cast<char>(code_point));
      }
    }
    out_->push_back('"');
  }

  void WriteAscii(char c) {
    switch (c) {
      case '"':
        out_->append("\\\"");
        return;
      case '\\':
        out_->append("\\\\");
        return;
      case '\b':
        out_->append("\\b");
        return;
      case '\f':
        out_->append("\\f");
        return;
      case '\n':
        out_->append("\\n");
        return;
      case '\r':
        out_->append("\\r");
        return;
      case '\t':
        out_->append("\\t");
        return;
      default:
        break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04X", static_cast<unsigned>(c));
      out_->append(escaped);
    } else {
      out_->push_back(c);
    }
  }

  bool WriteDict(const Value::Dict& dict, int depth) {
    out_->push_back('{');
    bool first = true;
    for (const auto& [key, value] : dict) {
      StartElement(&first, depth + 1);
      WriteString(key);
      out_->append(pretty_ ? ": " : ":");
      if (!Write(value, depth + 1)) return false;
    }
    // If no element cleared first, the container is empty and closes on the same line, as "{}".
    EndContainer(first, depth, '}');
    return true;
  }

  bool WriteList(const Value::List& list, int depth) {
    out_->push_back('[');
    bool first = true;
    for (const Value& value : list) {
      StartElement(&first, depth + 1);
      if (!Write(value, depth + 1)) return false;
    }
    EndContainer(first, depth, ']');
    return true;
  }

  void StartElement(bool* first, int depth) {
    // The comma goes before each element but the first, so none trails the last one.
    if (!*first) out_->push_back(',');
    *first = false;
    NewLine(depth);
  }

  void EndContainer(bool empty, int depth, char close) {
    // The closing bracket is indented at the container's own depth, one level less than its
    // elements.
    if (!empty) NewLine(depth);
    out_->push_back(close);
  }

  void NewLine(int depth) {
    if (!pretty_) return;
    out_->push_back('\n');
    // Three spaces a level, so an element at depth 2 starts after six.
    out_->append(static_cast<size_t>(depth) * 3, ' ');
  }

  const bool pretty_;
  std::string* const out_;
};

}  // namespace

bool JSONWriter::Write(const Value& node, std::string* json) {
  return WriteWithOptions(node, 0, json);
}

bool JSONWriter::WriteWithOptions(const Value& node, int options, std::string* json) {
  json->clear();
  const bool pretty = options & OPTIONS_PRETTY_PRINT;
  if (!Writer(pretty, json).Write(node, 0)) return false;
  // The final line break is added only once the whole value has been written.
  if (pretty) json->push_back('\n');
  return true;
}

}  // namespace base
