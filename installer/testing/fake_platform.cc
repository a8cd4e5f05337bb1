/*
 * Simulates in memory the operating system calls the installer makes: files, resources, registry,
 * memory, random numbers, cabinets and processes. Tests set up nodes, resources, scripts and
 * failure switches first; the code under test then calls the platform methods, which change that
 * state and record calls for later checks. Files live in one map keyed by case-folded path, and
 * path lookups go through Resolve, which handles short names and links. Open objects sit in tables
 * keyed by handle, and closing or freeing one removes its entry, so the table sizes reveal leaks.
 */
#include "installer/testing/fake_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "installer/text.h"

namespace tarnbrook {
namespace {

// Gives "C:\Temp" for "C:\Temp\a" and an empty string for a path without a backslash, such as
// "C:".
std::u16string ParentOf(const std::u16string& path) {
  const size_t cut = path.rfind(u'\\');
  return cut == std::u16string::npos ? u"" : path.substr(0, cut);
}

std::u16string LeafOf(const std::u16string& path) {
  const size_t cut = path.rfind(u'\\');
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

std::u16string WithoutTrailingBackslash(std::u16string path) {
  while (!path.empty() && path.back() == u'\\') path.pop_back();
  return path;
}

// DOS wildcard matching: '*' any run, '?' one unit; "*.*" matches names without a dot too.
bool Matches(const char16_t* glob, const char16_t* name) {
  if (*glob == u'\0') return *name == u'\0';
  // Tested again at each recursion, so "a*.*" matches "abc" once the "a" is consumed.
  if (glob[0] == u'*' && glob[1] == u'.' && glob[2] == u'*' && glob[3] == u'\0') return true;
  // The star either matches nothing more, or takes one unit of the name and stays in place for the
  // next one.
  if (*glob == u'*') return Matches(glob + 1, name) || (*name != u'\0' && Matches(glob, name + 1));
  if (*name == u'\0') return false;
  if (*glob != u'?' && FoldAsciiCase(*glob) != FoldAsciiCase(*name)) return false;
  return Matches(glob + 1, name + 1);
}

void FillFindData(const std::u16string& name, const std::u16string& short_name, uint32_t attributes,
                  FindData* data) {
  *data = FindData{};
  data->attributes = attributes;
  // The limits 260 and 14 are the capacities in units of the two name arrays, as in the Windows
  // find data.
  BoundedCopy(data->name, 260, name.c_str());
  BoundedCopy(data->short_name, 14, short_name.c_str());
}

// Numeric resource types are written "#10".
std::u16string TypeKey(const char16_t* type) {
  // A named type "#10" and the numeric type 10 produce the same key, so a resource registered
  // under the text is found by number.
  if (!IsResourceId(type)) return FoldCase(type);
  std::u16string key = u"#";
  for (char digit : std::to_string(reinterpret_cast<uintptr_t>(type))) key += digit;
  return key;
}

// The prefix keeps equal subkeys of the two roots apart.
std::u16string RegistryPath(RegistryRoot root, const std::u16string& subkey) {
  return (root == RegistryRoot::kLocalMachine ? u"hklm\\" : u"hkcu\\") + FoldCase(subkey);
}

}  // namespace

// Folds ASCII letters only. Map keys and name comparisons use this form, while nodes keep the
// spelling they were given.
std::u16string FoldCase(const std::u16string& text) {
  std::u16string folded = text;
  for (char16_t& unit : folded) unit = FoldAsciiCase(unit);
  return folded;
}

FakePlatform::FakePlatform() {
  // The drive is added directly because NewEntryPath needs an existing parent, which "C:" does not
  // have. It must come before the two directories below.
  AddNode(Node{.path = u"C:", .directory = true});
  AddDirectory(u"C:\\Temp");
  AddDirectory(u"C:\\Program");
}

FakePlatform::~FakePlatform() = default;

void FakePlatform::AddNode(Node node) {
  // The key is computed before the node is moved from. A node already stored under this key is
  // replaced.
  const std::u16string key = FoldCase(node.path);
  nodes_[key] = std::move(node);
}

// Builds the path of an entry that need not exist yet. The parent is resolved through links and
// short names and contributes its stored spelling, so "c:\temp\a" becomes "C:\Temp\a". The answer
// is empty when the parent is missing or is not a directory.
std::u16string FakePlatform::NewEntryPath(const std::u16string& path) const {
  const std::u16string parent = Resolve(ParentOf(path), /*follow_last=*/true);
  if (parent.empty() || !nodes_.at(parent).directory) return u"";
  return nodes_.at(parent).path + u"\\" + LeafOf(path);
}

// The parent must have been added before, as NewEntryPath finds no path otherwise.
void FakePlatform::AddDirectory(const std::u16string& path, const std::u16string& short_name) {
  AddNode(Node{.path = NewEntryPath(path), .short_name = short_name, .directory = true});
}

void FakePlatform::AddFile(const std::u16string& path, const std::string& contents,
                           const std::u16string& short_name) {
  AddNode(Node{.path = NewEntryPath(path), .short_name = short_name, .contents = contents});
}

// A link counts as a directory too, so RemoveFile refuses it. The target is resolved at lookup and
// may be added later.
void FakePlatform::AddLink(const std::u16string& path, const std::u16string& target) {
  AddNode(Node{.path = NewEntryPath(path), .directory = true, .link = true, .target = target});
}

// The path must exist. A link is locked itself, not its target. A locked node can be neither
// removed nor opened for writing.
void FakePlatform::Lock(const std::u16string& path) {
  nodes_.at(Resolve(path, /*follow_last=*/false)).locked = true;
}

void FakePlatform::AddResource(const std::u16string& type, const std::u16string& name,
                               std::string data) {
  // Add resources before the code under test takes pointers to their data, because growing the
  // list can move the bytes.
  resources_.push_back(Resource{.type = type, .name = name, .data = std::move(data)});
}

// The name stays empty, which is what marks a resource as numbered.
void FakePlatform::AddResource(const std::u16string& type, uint16_t id, std::string data) {
  resources_.push_back(Resource{.type = type, .id = id, .data = std::move(data)});
}

// The data is raw bytes and gets no terminator, so tests can store malformed strings too.
void FakePlatform::SetRegistryValue(RegistryRoot root, const std::u16string& subkey,
                                    const std::u16string& name, uint32_t type, std::string data) {
  registry_[RegistryPath(root, subkey)][FoldCase(name)] = RegistryValue{type, std::move(data)};
}

void FakePlatform::SetRegistryString(RegistryRoot root, const std::u16string& subkey,
                                     const std::u16string& name, const std::u16string& text) {
  // The terminating zero is part of the data, as registry strings usually store it.
  std::string data(reinterpret_cast<const char*>(text.c_str()),
                   (text.size() + 1) * sizeof(char16_t));
  SetRegistryValue(root, subkey, name, kRegistryString, std::move(data));
}

// Turns a path into the key of an existing node, or an empty string if a component is missing. It
// walks one component at a time and replaces short names and links as it goes. With `follow_last`
// false a link at the end yields its own key, which deletion needs so as to act on the link and
// not on its target.
std::u16string FakePlatform::Resolve(const std::u16string& path, bool follow_last) const {
  const std::u16string trimmed = WithoutTrailingBackslash(path);
  size_t start = trimmed.find(u'\\');
  std::u16string key = FoldCase(trimmed.substr(0, start));
  if (!nodes_.count(key)) return u"";
  while (start != std::u16string::npos) {
    // For "C:\Temp\a" the first round has start 2 and end 7 and yields "temp"; in the second, end
    // is npos and the length passed to substr runs past the end, which takes the rest, "a".
    const size_t end = trimmed.find(u'\\', start + 1);
    const std::u16string component = FoldCase(trimmed.substr(start + 1, end - start - 1));
    std::u16string child = key + u"\\" + component;
    if (!nodes_.count(child)) {
      child.clear();
      // Short names are tried only when no long name matches. If several siblings share one, the
      // last in key order wins.
      for (const Node* node : ChildNodes(key)) {
        if (!node->short_name.empty() && FoldCase(node->short_name) == component) {
          child = FoldCase(node->path);
        }
      }
      if (child.empty()) return u"";
    }
    const Node& node = nodes_.at(child);
    const bool last = end == std::u16string::npos;
    // A link in the middle of a path is followed whatever `follow_last` says. The target is
    // resolved recursively from its root, so links must not form a loop.
    key = node.link && (!last || follow_last) ? Resolve(node.target, true) : child;
    if (key.empty()) return u"";
    start = end;
  }
  return key;
}

std::vector<const FakePlatform::Node*> FakePlatform::ChildNodes(const std::u16string& key) const {
  std::vector<const Node*> children;
  const std::u16string prefix = key + u"\\";
  // Keys are sorted, so the descendants of a directory form one run starting at the prefix. Those
  // with a further backslash lie deeper and are skipped. The pointers are good only until their
  // nodes are erased.
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    if (it->first.find(u'\\', prefix.size()) == std::u16string::npos) {
      children.push_back(&it->second);
    }
  }
  return children;
}

// Answers the link itself for a path that ends in one, unlike Children, which looks into the
// target.
const FakePlatform::Node* FakePlatform::Find(const std::u16string& path) const {
  const std::u16string key = Resolve(path, /*follow_last=*/false);
  return key.empty() ? nullptr : &nodes_.at(key);
}

std::vector<std::u16string> FakePlatform::Children(const std::u16string& directory) const {
  std::vector<std::u16string> names;
  const std::u16string key = Resolve(directory, /*follow_last=*/true);
  if (key.empty()) return names;
  for (const Node* node : ChildNodes(key)) names.push_back(LeafOf(node->path));
  return names;
}

void* FakePlatform::Allocate(size_t bytes) {
  ++live_allocations_;
  // A request for zero bytes still allocates one, because malloc(0) may return null and would look
  // like a failure.
  return std::malloc(bytes ? bytes : 1);
}

void FakePlatform::Free(void* block) {
  // Null returns before the count is lowered, so it stays in step with Allocate.
  if (!block) return;
  --live_allocations_;
  std::free(block);
}

void FakePlatform::FreeLocal(void* block) {
  // Only blocks this fake handed out as local are freed; a second call with the same address does
  // nothing.
  if (local_blocks_.erase(block) == 0) return;
  descriptors_.erase(block);
  std::free(block);
}

uint32_t FakePlatform::TempPath(char16_t* buffer, uint32_t size) {
  if (temp_path_result) return *temp_path_result;
  const uint32_t length = static_cast<uint32_t>(temp_path.size());
  // A buffer that is too small gets the size needed, terminator included: a 7-unit path in a
  // 7-unit buffer answers 8 and leaves the buffer alone.
  if (length >= size) return length + 1;
  BoundedCopy(buffer, size, temp_path.c_str());
  return length;
}

uint32_t FakePlatform::ModulePath(ModuleHandle module, char16_t* buffer, uint32_t size) {
  const uint32_t length = static_cast<uint32_t>(module_path.size());
  // Unlike TempPath, a path that is too long is cut and terminated, and the answer equals the
  // buffer size, which is how a caller detects it. The size must be at least 1.
  if (length >= size) {
    std::memcpy(buffer, module_path.c_str(), (size - 1) * sizeof(char16_t));
    buffer[size - 1] = u'\0';
    return size;
  }
  BoundedCopy(buffer, size, module_path.c_str());
  return length;
}

SearchHandle FakePlatform::FindFirst(const char16_t* pattern, bool directories_only,
                                     FindData* data) {
  const std::u16string directory = Resolve(ParentOf(pattern), /*follow_last=*/true);
  if (directory.empty() || !nodes_.at(directory).directory) return nullptr;
  const std::u16string glob = LeafOf(pattern);
  // The matches are copied now, so the caller can delete entries while it goes through the search.
  auto search = std::make_unique<Search>();
  // The dot entries appear for patterns that match them, such as "*", and come first, so callers
  // have to skip them.
  for (const char16_t* dots : {u".", u".."}) {
    if (Matches(glob.c_str(), dots)) {
      FillFindData(dots, u"", kAttributeDirectory, &search->entries.emplace_back());
    }
  }
  for (const Node* node : ChildNodes(directory)) {
    const std::u16string name = LeafOf(node->path);
    // A short name that fits the pattern is enough, so an entry can turn up although its long name
    // does not match.
    if (!Matches(glob.c_str(), name.c_str()) &&
        !(!node->short_name.empty() && Matches(glob.c_str(), node->short_name.c_str()))) {
      continue;
    }
    const uint32_t attributes =
        (node->directory ? kAttributeDirectory : 0x80) | (node->link ? kAttributeReparsePoint : 0);
    FillFindData(name, node->short_name, attributes, &search->entries.emplace_back());
  }
  if (search->entries.empty()) return nullptr;
  *data = search->entries[0];
  // The first entry has been handed out already, so FindNext goes on with the second.
  search->next = 1;
  const auto handle = NewHandle<SearchHandle>();
  searches_[handle] = std::move(search);
  return handle;
}

bool FakePlatform::FindNext(SearchHandle search_handle, FindData* data) {
  Search& search = *searches_.at(search_handle);
  if (search.next == search.entries.size()) return false;
  *data = search.entries[search.next++];
  return true;
}

void FakePlatform::FindEnd(SearchHandle search) { searches_.erase(search); }

bool FakePlatform::MakeDirectory(const char16_t* path, void* security_descriptor) {
  // Counted before the checks, so refused attempts show in the count as well.
  ++make_directory_calls_;
  const std::u16string entry = NewEntryPath(path);
  if (entry.empty() || Exists(entry)) return false;
  for (const std::u16string& unwritable : unwritable_directories) {
    // Just the direct parent is compared; directories further down are not affected.
    if (FoldCase(ParentOf(entry)) == FoldCase(WithoutTrailingBackslash(unwritable))) return false;
  }
  Node node{.path = entry, .directory = true};
  // The descriptor must be one from ConvertSecurityDescriptor that has not been freed; its text is
  // copied into the node.
  if (security_descriptor) node.security = descriptors_.at(security_descriptor);
  AddNode(std::move(node));
  return true;
}

bool FakePlatform::RemoveEmptyDirectory(const char16_t* path) {
  const std::u16string key = Resolve(path, /*follow_last=*/false);
  if (key.empty()) return false;
  const Node& node = nodes_.at(key);
  // A link can go regardless of what its target holds, and the target stays.
  if (!node.directory || node.locked || (!node.link && !ChildNodes(key).empty())) return false;
  nodes_.erase(key);
  return true;
}

bool FakePlatform::RemoveFile(const char16_t* path) {
  const std::u16string key = Resolve(path, /*follow_last=*/false);
  if (key.empty() || nodes_.at(key).directory || nodes_.at(key).locked) return false;
  nodes_.erase(key);
  return true;
}

FileHandle FakePlatform::CreateFileForWrite(const char16_t* path, bool share_read) {
  const std::u16string entry = NewEntryPath(path);
  if (file_create_fails || entry.empty()) return nullptr;
  // An existing file is replaced below by an empty node and loses its contents and attributes; a
  // directory or a locked file makes the call fail instead.
  if (const Node* existing = Find(entry); existing && (existing->directory || existing->locked)) {
    return nullptr;
  }
  AddNode(Node{.path = entry});
  const auto handle = NewHandle<FileHandle>();
  files_[handle] = OpenFile{FoldCase(entry)};
  return handle;
}

bool FakePlatform::WriteToFile(FileHandle file, const void* data, uint32_t bytes,
                               uint32_t* written) {
  // Recorded before the budget test, so a refused write also appears among the chunks.
  write_chunks_.push_back(bytes);
  *written = 0;
  // The budget covers all files together, and a write over it stores nothing: with a budget of 2,
  // a write of 3 bytes reports 0 written.
  if (bytes_written_ + bytes > write_budget) return false;
  bytes_written_ += bytes;
  nodes_.at(files_.at(file).key).contents.append(static_cast<const char*>(data), bytes);
  *written = bytes;
  return true;
}

bool FakePlatform::CloseFile(FileHandle file) {
  // The handle goes even when a failure is simulated, so a failed close does not count as a file
  // left open.
  files_.erase(file);
  return !close_fails;
}

bool FakePlatform::SetCreationTimeFromDos(FileHandle file, uint16_t date, uint16_t time) {
  // The date fills the high 16 bits and the time the low 16: 0x5A21 and 0x6000 give 0x5A216000.
  nodes_.at(files_.at(file).key).creation_dos = static_cast<uint32_t>(date) << 16 | time;
  return true;
}

bool FakePlatform::SetAttributes(const char16_t* path, uint32_t attributes) {
  const std::u16string key = Resolve(path, /*follow_last=*/false);
  if (key.empty()) return false;
  nodes_.at(key).attributes = attributes;
  return true;
}

bool FakePlatform::VolumeHasPersistentAcls(const char16_t* path) {
  const std::u16string folded = FoldCase(path);
  for (const std::u16string& volume : volumes_without_acls) {
    // Entries are compared as case-folded path prefixes, so one for a folder covers the paths
    // below it.
    if (folded.starts_with(FoldCase(volume))) return false;
  }
  return true;
}

bool FakePlatform::GetTokenOwnerSidString(char16_t** sid) {
  if (owner_sid_fails) return false;
  const size_t bytes = (owner_sid.size() + 1) * sizeof(char16_t);
  *sid = static_cast<char16_t*>(std::malloc(bytes));
  std::memcpy(*sid, owner_sid.c_str(), bytes);
  // The caller owns the string and must hand it to FreeLocal, or it stays in the count of live
  // local blocks.
  local_blocks_.insert(*sid);
  return true;
}

void* FakePlatform::ConvertSecurityDescriptor(const char16_t* text) {
  if (security_conversion_fails) return nullptr;
  // The block serves only as a unique address; the descriptor's text is kept in the map under it.
  void* block = std::malloc(1);
  local_blocks_.insert(block);
  descriptors_[block] = text;
  return block;
}

bool FakePlatform::GenerateRandom(void* buffer, uint32_t bytes) {
  if (random_fails) return false;
  auto* out = static_cast<uint8_t*>(buffer);
  for (uint32_t i = 0; i < bytes; i += 4) {
    // Predictable default: a counter of 1 gives 0x00001000. The counter advances even when a
    // scripted value replaces the result.
    uint32_t value = random_counter_++ << 12;
    if (!random_values.empty()) {
      value = random_values.front();
      random_values.pop_front();
    }
    // Bytes are laid out highest first, so 0x00001000 becomes 00 00 10 00. A request that is no
    // multiple of 4 drops the last value's remaining bytes.
    for (uint32_t j = 0; j < 4 && i + j < bytes; ++j) out[i + j] = value >> (24 - 8 * j);
  }
  return true;
}

ResourceHandle FakePlatform::LocateResource(ModuleHandle module, const char16_t* name,
                                            const char16_t* type) {
  for (size_t i = 0; i < resources_.size(); ++i) {
    const Resource& resource = resources_[i];
    if (FoldCase(resource.type) != TypeKey(type)) continue;
    // Numbers match only resources without a name, and names only those that have one. Of several
    // equal entries the first is found.
    const bool same =
        IsResourceId(name)
            ? resource.name.empty() && resource.id == reinterpret_cast<uintptr_t>(name)
            : !resource.name.empty() && FoldCase(resource.name) == FoldCase(name);
    // The handle is the index plus one, because index 0 would look like the null that means not
    // found.
    if (same) return reinterpret_cast<ResourceHandle>(i + 1);
  }
  return nullptr;
}

uint32_t FakePlatform::ResourceSize(ModuleHandle module, ResourceHandle resource) {
  return static_cast<uint32_t>(
      resources_.at(reinterpret_cast<uintptr_t>(resource) - 1).data.size());
}

const void* FakePlatform::ResourceData(ModuleHandle module, ResourceHandle resource) {
  if (resource_load_fails) return nullptr;
  // Non-null for an empty resource too, so null is left to mean a failed load.
  return resources_.at(reinterpret_cast<uintptr_t>(resource) - 1).data.c_str();
}

bool FakePlatform::EnumerateResourceNames(ModuleHandle module, const char16_t* type,
                                          ResourceNameCallback callback, void* context) {
  bool found = false;
  for (const Resource& resource : resources_) {
    if (FoldCase(resource.type) != TypeKey(type)) continue;
    found = true;
    const char16_t* name = resource.name.empty()
                               ? reinterpret_cast<const char16_t*>(uintptr_t{resource.id})
                               : resource.name.c_str();
    // A callback that answers false ends the enumeration, and the result is then false, the same
    // as when the type has no resources.
    if (!callback(module, type, name, context)) return false;
  }
  return found;
}

uint32_t FakePlatform::OpenRegistryKey(RegistryRoot root, const char16_t* subkey, uint32_t access,
                                       KeyHandle* key) {
  // Failed opens are recorded too. The requested access is noted for tests but does not affect the
  // result.
  key_opens_.push_back(KeyOpen{root, subkey, access});
  const std::u16string path = RegistryPath(root, subkey);
  if (!registry_.count(path)) return kErrorFileNotFound;
  *key = NewHandle<KeyHandle>();
  keys_[*key] = path;
  return kErrorSuccess;
}

uint32_t FakePlatform::QueryRegistryValue(KeyHandle key, const char16_t* name, uint32_t* type,
                                          void* data, uint32_t* size) {
  const auto& values = registry_.at(keys_.at(key));
  const auto value = values.find(FoldCase(name));
  if (value == values.end()) return kErrorFileNotFound;
  *type = value->second.type;
  const uint32_t needed = static_cast<uint32_t>(value->second.data.size());
  // On entry the size is the buffer's capacity in bytes, on return the bytes needed. For a 6-byte
  // value and room for 4, the type and size are set, the buffer is untouched and the answer is
  // kErrorMoreData.
  const bool fits = needed <= *size;
  *size = needed;
  if (!fits) return kErrorMoreData;
  std::memcpy(data, value->second.data.data(), needed);
  return kErrorSuccess;
}

void FakePlatform::CloseRegistryKey(KeyHandle key) { keys_.erase(key); }

const char16_t* FakePlatform::CommandLine() { return command_line.c_str(); }

// Splits at blanks outside double quotes and drops the quotes.
char16_t** FakePlatform::SplitCommandLine(const char16_t* text, int32_t* count) {
  if (split_fails) return nullptr;
  std::vector<std::u16string> arguments;
  std::u16string current;
  bool quoted = false;
  // Tells an argument in progress from a run of blanks, so that "" yields an empty argument while
  // repeated blanks yield none.
  bool any = false;
  for (const char16_t* unit = text;; ++unit) {
    if (*unit == u'\0' || (!quoted && (*unit == u' ' || *unit == u'\t'))) {
      if (any) arguments.push_back(current);
      current.clear();
      any = false;
      if (*unit == u'\0') break;
    } else if (*unit == u'"') {
      quoted = !quoted;
      any = true;
    } else {
      current += *unit;
      any = true;
    }
  }
  // The pointer table, with its closing null, and the texts share one block, so a single FreeLocal
  // releases them all.
  size_t bytes = (arguments.size() + 1) * sizeof(char16_t*);
  for (const std::u16string& argument : arguments) bytes += (argument.size() + 1) * 2;
  auto** argv = static_cast<char16_t**>(std::malloc(bytes));
  auto* text_out = reinterpret_cast<char16_t*>(argv + arguments.size() + 1);
  for (size_t i = 0; i < arguments.size(); ++i) {
    argv[i] = text_out;
    std::memcpy(text_out, arguments[i].c_str(), (arguments[i].size() + 1) * 2);
    text_out += arguments[i].size() + 1;
  }
  argv[arguments.size()] = nullptr;
  local_blocks_.insert(argv);
  *count = static_cast<int32_t>(arguments.size());
  return argv;
}

int32_t FakePlatform::CompareNoCase(const char16_t* left, const char16_t* right) {
  return FoldCase(left).compare(FoldCase(right));
}

uint32_t FakePlatform::EnvironmentVariable(const char16_t* name, char16_t* buffer, uint32_t size) {
  const auto variable = environment.find(name);
  // A missing variable and an empty one both answer 0.
  if (variable == environment.end()) return 0;
  const uint32_t length = static_cast<uint32_t>(variable->second.size());
  if (length >= size) return length + 1;
  BoundedCopy(buffer, size, variable->second.c_str());
  return length;
}

void FakePlatform::TrimWorkingSet() { ++trims_; }

bool FakePlatform::LoadCabinetLibrary() { return !cabinet_library_fails; }

bool FakePlatform::CopyFromCabinet(const char* name, const char* directory,
                                   CabinetNotifyCallback notify, void* context) {
  CabinetCopy& copy = cabinet_copies_.emplace_back(CabinetCopy{name, directory});
  std::u16string path;
  // The name is joined to the directory without a separator, so the directory must end in a
  // backslash. Units are merely widened, which suits ASCII paths.
  for (const char* unit = directory; *unit; ++unit) path += static_cast<char16_t>(*unit);
  for (const char* unit = name; *unit; ++unit) path += static_cast<char16_t>(*unit);
  // The cabinet file has to exist, but its contents are not read; the scripted steps take their
  // place.
  if (!Exists(path)) return false;
  for (const CabinetStep& step : cabinet_steps) {
    CabinetEntry entry = {
        .name = step.name.c_str(), .date = 0x5A21, .time = 0x6000, .attributes = step.attributes};
    copy.last_answer = notify(step.type, entry, context);
    // The callback's answer steers the copy: -1 aborts it, 0 skips the file, and another value for
    // a copy step is the handle to write to.
    if (copy.last_answer == -1) return false;
    if (step.type != CabinetNotification::kCopyFile || copy.last_answer == 0) continue;
    entry.file = reinterpret_cast<FileHandle>(copy.last_answer);
    uint32_t written;
    // A failed write returns without the closing notification, so whoever opened the file still
    // has to close it.
    if (!WriteToFile(entry.file, step.data.data(), static_cast<uint32_t>(step.data.size()),
                     &written)) {
      return false;
    }
    copy.last_answer = notify(CabinetNotification::kCloseFileInfo, entry, context);
    if (copy.last_answer != 1) return false;
  }
  return true;
}

uint32_t FakePlatform::StartProcess(const char16_t* program, char16_t* command_line,
                                    ProcessHandle* process) {
  // Recorded before the script is consulted, so a start that fails also counts as a run.
  runs_.push_back(ProcessRun{program, command_line});
  // Without a queued script the default one applies, and a queued script serves a single start.
  ProcessScript script;
  if (!process_scripts.empty()) {
    script = process_scripts.front();
    process_scripts.pop_front();
  }
  if (script.start_error != kErrorSuccess) return script.start_error;
  *process = NewHandle<ProcessHandle>();
  processes_[*process] = script;
  return kErrorSuccess;
}

bool FakePlatform::WaitForExitCode(ProcessHandle process, uint32_t* exit_code) {
  const ProcessScript& script = processes_.at(process);
  // The exit code is left untouched here, so the caller must not use it after a false answer.
  if (script.wait_fails) return false;
  *exit_code = script.exit_code;
  return true;
}

void FakePlatform::CloseProcess(ProcessHandle process) { processes_.erase(process); }

}  // namespace tarnbrook
