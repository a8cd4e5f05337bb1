#ifndef INSTALLER_TESTING_FAKE_PLATFORM_H_
#define INSTALLER_TESTING_FAKE_PLATFORM_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "installer/platform.h"

namespace tarnbrook {

// An in-memory machine for tests: a case-insensitive file system with 8.3 names and links,
// resources, registry values and scripted child processes, with switches that make calls fail.
class FakePlatform : public Platform {
 public:
  struct Node {
    std::u16string path;  // as created
    std::u16string short_name;
    bool directory = false;
    bool link = false;  // a directory link; removing it never touches its target
    std::u16string target;
    bool locked = false;  // cannot be deleted, like a file held open
    std::string contents;
    std::u16string security;    // the descriptor text it was created with
    uint32_t attributes = 0;    // as last set
    uint32_t creation_dos = 0;  // DOS date << 16 | time, as last set
  };
  struct Resource {
    std::u16string type;  // a numeric type is written "#10"
    std::u16string name;  // empty for a numeric id
    uint16_t id = 0;
    std::string data;
  };
  struct RegistryValue {
    uint32_t type = kRegistryString;
    std::string data;
  };
  struct KeyOpen {
    RegistryRoot root;
    std::u16string subkey;
    uint32_t access;
  };
  struct ProcessRun {
    std::u16string program;
    std::u16string command_line;
  };
  // One step of a cabinet expansion. A kCopyFile step writes `data` to the file the handler
  // opens and is followed by its kCloseFileInfo.
  struct CabinetStep {
    CabinetNotification type = CabinetNotification::kCopyFile;
    std::string name = "setup.exe";
    std::string data = "MZ setup";
    uint16_t attributes = 0x20;
  };
  struct CabinetCopy {
    std::string name;
    std::string directory;
    intptr_t last_answer = 0;
  };
  struct ProcessScript {
    uint32_t start_error = kErrorSuccess;
    bool wait_fails = false;
    uint32_t exit_code = 0;
  };

  FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;
  ~FakePlatform();

  // Machine set-up. Parent directories must exist; paths have no trailing backslash.
  void AddDirectory(const std::u16string& path, const std::u16string& short_name = u"");
  void AddFile(const std::u16string& path, const std::string& contents = "",
               const std::u16string& short_name = u"");
  // A directory link to `target`, which paths through it reach.
  void AddLink(const std::u16string& path, const std::u16string& target);
  void Lock(const std::u16string& path);
  void AddResource(const std::u16string& type, const std::u16string& name, std::string data);
  void AddResource(const std::u16string& type, uint16_t id, std::string data);
  void SetRegistryValue(RegistryRoot root, const std::u16string& subkey, const std::u16string& name,
                        uint32_t type, std::string data);
  void SetRegistryString(RegistryRoot root, const std::u16string& subkey,
                         const std::u16string& name, const std::u16string& text);

  // Inspection.
  const Node* Find(const std::u16string& path) const;
  bool Exists(const std::u16string& path) const { return Find(path) != nullptr; }
  std::vector<std::u16string> Children(const std::u16string& directory) const;
  int live_allocations() const { return live_allocations_; }
  int live_local_blocks() const { return static_cast<int>(local_blocks_.size()); }
  int open_searches() const { return static_cast<int>(searches_.size()); }
  int open_files() const { return static_cast<int>(files_.size()); }
  int open_keys() const { return static_cast<int>(keys_.size()); }
  int make_directory_calls() const { return make_directory_calls_; }
  const std::vector<uint32_t>& write_chunks() const { return write_chunks_; }
  const std::vector<KeyOpen>& key_opens() const { return key_opens_; }
  const std::vector<ProcessRun>& runs() const { return runs_; }
  const std::vector<CabinetCopy>& cabinet_copies() const { return cabinet_copies_; }
  int trims() const { return trims_; }

  // Behaviour switches.
  std::u16string temp_path = u"C:\\Temp\\";
  std::optional<uint32_t> temp_path_result;  // what TempPath answers instead
  std::u16string module_path = u"C:\\Program\\tarnbrook.exe";
  std::set<std::u16string> unwritable_directories;  // MakeDirectory fails inside these
  std::set<std::u16string> volumes_without_acls;    // path prefixes
  std::u16string owner_sid = u"S-1-5-21-1004336348-1177238915-682003330-1001";
  bool owner_sid_fails = false;
  bool security_conversion_fails = false;
  bool random_fails = false;
  std::deque<uint32_t> random_values;  // then names 00000, 00001, ...
  bool resource_load_fails = false;
  bool file_create_fails = false;
  uint64_t write_budget = UINT64_MAX;  // bytes written before writes fail
  bool close_fails = false;
  std::deque<ProcessScript> process_scripts;  // then: starts, exits with 0
  std::u16string command_line = u"\"C:\\Program\\tarnbrook.exe\"";
  bool split_fails = false;
  std::map<std::u16string, std::u16string> environment;
  bool cabinet_library_fails = false;
  std::vector<CabinetStep> cabinet_steps = {CabinetStep{.type = CabinetNotification::kCabinetInfo},
                                            CabinetStep{}};

  // Platform:
  void* Allocate(size_t bytes) override;
  void Free(void* block) override;
  void FreeLocal(void* block) override;
  uint32_t TempPath(char16_t* buffer, uint32_t size) override;
  uint32_t ModulePath(ModuleHandle module, char16_t* buffer, uint32_t size) override;
  SearchHandle FindFirst(const char16_t* pattern, bool directories_only, FindData* data) override;
  bool FindNext(SearchHandle search, FindData* data) override;
  void FindEnd(SearchHandle search) override;
  bool MakeDirectory(const char16_t* path, void* security_descriptor) override;
  bool RemoveEmptyDirectory(const char16_t* path) override;
  bool RemoveFile(const char16_t* path) override;
  FileHandle CreateFileForWrite(const char16_t* path, bool share_read) override;
  bool WriteToFile(FileHandle file, const void* data, uint32_t bytes, uint32_t* written) override;
  bool CloseFile(FileHandle file) override;
  bool SetCreationTimeFromDos(FileHandle file, uint16_t date, uint16_t time) override;
  bool SetAttributes(const char16_t* path, uint32_t attributes) override;
  bool VolumeHasPersistentAcls(const char16_t* path) override;
  bool GetTokenOwnerSidString(char16_t** sid) override;
  void* ConvertSecurityDescriptor(const char16_t* text) override;
  bool GenerateRandom(void* buffer, uint32_t bytes) override;
  ResourceHandle LocateResource(ModuleHandle module, const char16_t* name,
                                const char16_t* type) override;
  uint32_t ResourceSize(ModuleHandle module, ResourceHandle resource) override;
  const void* ResourceData(ModuleHandle module, ResourceHandle resource) override;
  bool EnumerateResourceNames(ModuleHandle module, const char16_t* type,
                              ResourceNameCallback callback, void* context) override;
  uint32_t OpenRegistryKey(RegistryRoot root, const char16_t* subkey, uint32_t access,
                           KeyHandle* key) override;
  uint32_t QueryRegistryValue(KeyHandle key, const char16_t* name, uint32_t* type, void* data,
                              uint32_t* size) override;
  void CloseRegistryKey(KeyHandle key) override;
  const char16_t* CommandLine() override;
  char16_t** SplitCommandLine(const char16_t* command_line, int32_t* count) override;
  int32_t CompareNoCase(const char16_t* left, const char16_t* right) override;
  uint32_t EnvironmentVariable(const char16_t* name, char16_t* buffer, uint32_t size) override;
  void TrimWorkingSet() override;
  bool LoadCabinetLibrary() override;
  bool CopyFromCabinet(const char* name, const char* directory, CabinetNotifyCallback notify,
                       void* context) override;
  uint32_t StartProcess(const char16_t* program, char16_t* command_line,
                        ProcessHandle* process) override;
  bool WaitForExitCode(ProcessHandle process, uint32_t* exit_code) override;
  void CloseProcess(ProcessHandle process) override;

 private:
  struct Search {
    std::vector<FindData> entries;
    size_t next = 0;
  };
  struct OpenFile {
    std::u16string key;
  };

  // The canonical key of a path whose components may be 8.3 names; empty when not found.
  // Links are followed on the way, and at the end too when `follow_last`.
  std::u16string Resolve(const std::u16string& path, bool follow_last) const;
  std::vector<const Node*> ChildNodes(const std::u16string& key) const;
  // The canonical path of the new entry at `path`, or empty when its parent is no directory.
  std::u16string NewEntryPath(const std::u16string& path) const;
  void AddNode(Node node);

  std::map<std::u16string, Node> nodes_;  // by folded path
  std::vector<Resource> resources_;
  std::map<std::u16string, std::map<std::u16string, RegistryValue>> registry_;
  std::map<SearchHandle, std::unique_ptr<Search>> searches_;
  std::map<FileHandle, OpenFile> files_;
  std::map<KeyHandle, std::u16string> keys_;
  std::set<void*> local_blocks_;
  std::map<void*, std::u16string> descriptors_;
  std::vector<uint32_t> write_chunks_;
  std::vector<KeyOpen> key_opens_;
  std::vector<ProcessRun> runs_;
  std::vector<CabinetCopy> cabinet_copies_;
  int trims_ = 0;
  std::map<ProcessHandle, ProcessScript> processes_;
  uintptr_t next_handle_ = 0x1000;
  template <typename Handle>
  Handle NewHandle() {
    return reinterpret_cast<Handle>(next_handle_++);
  }
  uint32_t random_counter_ = 0;
  uint64_t bytes_written_ = 0;
  int live_allocations_ = 0;
  int make_directory_calls_ = 0;
};

// Folds A-Z to lower case, as the file system and registry compare names.
std::u16string FoldCase(const std::u16string& text);

}  // namespace tarnbrook

#endif  // INSTALLER_TESTING_FAKE_PLATFORM_H_
