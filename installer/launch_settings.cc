/*
 * Gathers the settings from the module's resource, the command line and the environment into one
 * struct. `BuildLaunchSettings` resets the struct first, so `ReleaseLaunchSettings` also works
 * after a failed build; call it after a build to free `argv`.
 */
#include "installer/launch_settings.h"

#include "installer/resource_blob.h"
#include "installer/text.h"

namespace tarnbrook {
namespace {

// Carries a number in a pointer, as Win32 resource calls accept; it must not be read as text.
const char16_t* ResourceId(uintptr_t id) { return reinterpret_cast<const char16_t*>(id); }

constexpr uintptr_t kRcDataType = 10;
constexpr uintptr_t kPreviousVersionId = 1;

// The optional version text: non-empty, whole UTF-16 units, ending with a NUL.
const char16_t* ReadPreviousVersion(Platform& platform, ModuleHandle module) {
  const ResourceBlob blob(platform, module, ResourceId(kPreviousVersionId),
                          ResourceId(kRcDataType));
  const uint32_t size = blob.size();
  if (size == 0 || size % sizeof(char16_t) != 0) return nullptr;
  const auto* text = static_cast<const char16_t*>(blob.data());
  // For `1.2` with its NUL, `size` is 8 and the unit checked is 8 / 2 - 1 = 3. Without a NUL,
  // later reads would run past the resource.
  if (!text || text[size / sizeof(char16_t) - 1] != u'\0') return nullptr;
  return text;
}

bool IsMachineLevelByEnvironment(Platform& platform) {
  // The length must be 1 as well as the digit, so `11` does not count as set.
  char16_t value[kSwitchUnits];
  return platform.EnvironmentVariable(u"NimbalUpdateIsMachine", value, kSwitchUnits) == 1 &&
         value[0] == u'1';
}

}  // namespace

bool BuildLaunchSettings(Platform& platform, ModuleHandle module, LaunchSettings* settings) {
  *settings = LaunchSettings{};
  settings->previous_version = ReadPreviousVersion(platform, module);
  settings->command_line = platform.CommandLine();
  settings->argv = platform.SplitCommandLine(settings->command_line, &settings->argc);
  if (!settings->argv) return false;
  bool system_level_switch = false;
  // Index 0 is the program name, which must not act as a switch.
  for (int32_t i = 1; i < settings->argc; ++i) {
    const char16_t* argument = settings->argv[i];
    if (platform.CompareNoCase(argument, u"--system-level") == 0) {
      system_level_switch = true;
    } else if (platform.CompareNoCase(argument, u"--cleanup") == 0) {
      settings->operation = Operation::kCleanup;
    } else if (platform.CompareNoCase(argument, u"--lumiva-frame") == 0) {
      settings->unsupported_switch = true;
    }
  }
  // Either source is enough; the environment cannot cancel the switch.
  settings->system_level = system_level_switch || IsMachineLevelByEnvironment(platform);
  return true;
}

void ReleaseLaunchSettings(Platform& platform, LaunchSettings* settings) {
  if (settings->argv) platform.FreeLocal(settings->argv);
  *settings = LaunchSettings{};
}

}  // namespace tarnbrook
