#ifndef PLATFORM_BASE_VALUES_H_
#define PLATFORM_BASE_VALUES_H_

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/containers/flat_map.h"
#include "platform/base/platform_export.h"

namespace base {

// A JSON-shaped value: none, bool, int, double, string, dictionary or list. Move-only; Clone()
// makes a deep copy. Dictionaries keep their keys sorted.
class LOOM_PLATFORM_EXPORT Value {
 public:
  enum class Type : unsigned char { NONE = 0, BOOLEAN, INTEGER, DOUBLE, STRING, DICT, LIST };

  class Dict;
  class List;

  class Dict {
   public:
    using Storage = flat_map<std::string, Value, std::less<>>;
    using iterator = Storage::iterator;
    using const_iterator = Storage::const_iterator;

    Dict();
    Dict(Dict&&) noexcept;
    Dict& operator=(Dict&&) noexcept;
    Dict(const Dict&) = delete;
    Dict& operator=(const Dict&) = delete;
    ~Dict();

    Dict Clone() const;

    bool empty() const;
    size_t size() const;
    iterator begin();
    const_iterator begin() const;
    iterator end();
    const_iterator end() const;
    void clear();
    bool contains(std::string_view key) const;

    // Lookups by key; none (or null) when the key is absent or holds another type. FindDouble
    // also accepts an integer.
    Value* Find(std::string_view key);
    const Value* Find(std::string_view key) const;
    std::optional<bool> FindBool(std::string_view key) const;
    std::optional<int> FindInt(std::string_view key) const;
    std::optional<double> FindDouble(std::string_view key) const;
    const std::string* FindString(std::string_view key) const;
    std::string* FindString(std::string_view key);
    const Dict* FindDict(std::string_view key) const;
    Dict* FindDict(std::string_view key);
    const List* FindList(std::string_view key) const;
    List* FindList(std::string_view key);

    // Stores under `key`, replacing what was there; returns the stored value.
    Value* Set(std::string_view key, Value&& value);
    Value* Set(std::string_view key, bool value);
    Value* Set(std::string_view key, int value);
    Value* Set(std::string_view key, double value);
    Value* Set(std::string_view key, std::string_view value);
    Value* Set(std::string_view key, const char* value);
    Value* Set(std::string_view key, std::string&& value);
    Value* Set(std::string_view key, Dict&& value);
    Value* Set(std::string_view key, List&& value);

    bool Remove(std::string_view key);
    std::optional<Value> Extract(std::string_view key);

    // Paths are keys joined by '.', each naming a dictionary on the way ("selector.file").
    Value* FindByDottedPath(std::string_view path);
    const Value* FindByDottedPath(std::string_view path) const;
    std::optional<bool> FindBoolByDottedPath(std::string_view path) const;
    std::optional<int> FindIntByDottedPath(std::string_view path) const;
    std::optional<double> FindDoubleByDottedPath(std::string_view path) const;
    const std::string* FindStringByDottedPath(std::string_view path) const;
    const Dict* FindDictByDottedPath(std::string_view path) const;
    const List* FindListByDottedPath(std::string_view path) const;
    // Creates the dictionaries on the way; null when one of them holds a non-dictionary.
    Value* SetByDottedPath(std::string_view path, Value&& value);

    // Pretty-printed JSON, for logs and test failures.
    std::string DebugString() const;

    friend bool operator==(const Dict& a, const Dict& b);

   private:
    Storage storage_;
  };

  class List {
   public:
    using Storage = std::vector<Value>;
    using iterator = Storage::iterator;
    using const_iterator = Storage::const_iterator;

    List();
    List(List&&) noexcept;
    List& operator=(List&&) noexcept;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    ~List();

    List Clone() const;

    bool empty() const;
    size_t size() const;
    iterator begin();
    const_iterator begin() const;
    iterator end();
    const_iterator end() const;
    Value& front();
    const Value& front() const;
    Value& back();
    const Value& back() const;
    Value& operator[](size_t index);
    const Value& operator[](size_t index) const;
    void reserve(size_t capacity);
    void clear();

    void Append(Value&& value);
    void Append(bool value);
    void Append(int value);
    void Append(double value);
    void Append(std::string_view value);
    void Append(const char* value);
    void Append(std::string&& value);
    void Append(Dict&& value);
    void Append(List&& value);

    iterator erase(const_iterator position);

    std::string DebugString() const;

    friend bool operator==(const List& a, const List& b);

   private:
    Storage storage_;
  };

  Value();
  explicit Value(Type type);
  explicit Value(bool value);
  explicit Value(int value);
  explicit Value(double value);
  explicit Value(std::string_view value);
  explicit Value(const char* value);
  explicit Value(std::string&& value);
  explicit Value(Dict&& value);
  explicit Value(List&& value);
  Value(Value&&) noexcept;
  Value& operator=(Value&&) noexcept;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value();

  Value Clone() const;

  static const char* GetTypeName(Type type);
  Type type() const { return static_cast<Type>(data_.index()); }
  bool is_none() const { return type() == Type::NONE; }
  bool is_bool() const { return type() == Type::BOOLEAN; }
  bool is_int() const { return type() == Type::INTEGER; }
  bool is_double() const { return type() == Type::DOUBLE; }
  bool is_string() const { return type() == Type::STRING; }
  bool is_dict() const { return type() == Type::DICT; }
  bool is_list() const { return type() == Type::LIST; }

  // None (or null) when the value holds another type; GetIfDouble also accepts an integer.
  std::optional<bool> GetIfBool() const;
  std::optional<int> GetIfInt() const;
  std::optional<double> GetIfDouble() const;
  const std::string* GetIfString() const;
  std::string* GetIfString();
  const Dict* GetIfDict() const;
  Dict* GetIfDict();
  const List* GetIfList() const;
  List* GetIfList();

  // The value of the given type; the program must know the type (ends the process otherwise).
  bool GetBool() const;
  int GetInt() const;
  double GetDouble() const;
  const std::string& GetString() const;
  std::string& GetString();
  const Dict& GetDict() const;
  Dict& GetDict();
  const List& GetList() const;
  List& GetList();
  Dict TakeDict() &&;
  List TakeList() &&;

  std::string DebugString() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, int, double, std::string, Dict, List> data_;
};

}  // namespace base

#endif  // PLATFORM_BASE_VALUES_H_
