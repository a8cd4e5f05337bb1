#ifndef INSTALLER_TESTING_PAYLOAD_FIXTURE_H_
#define INSTALLER_TESTING_PAYLOAD_FIXTURE_H_

#include <string>

#include "installer/testing/fake_platform.h"

namespace tarnbrook {

// The resources of a normal build: the archive, the setup cabinet and two libraries.
inline void AddNormalPayload(FakePlatform& platform) {
  platform.AddResource(u"B7", u"LUMIVA.PACKED.7Z", "7z archive");
  platform.AddResource(u"BL", u"SETUP.EX_", "cabinet");
  platform.AddResource(u"BN", u"first.dll", "library one");
  platform.AddResource(u"BN", u"second.dll", "library two");
}

// The first work directory the fake's random names give.
inline constexpr char16_t kWorkDirectory[] = u"C:\\Temp\\TV_00000.tmp\\";

inline std::u16string InWork(const std::u16string& name) { return kWorkDirectory + name; }

}  // namespace tarnbrook

#endif  // INSTALLER_TESTING_PAYLOAD_FIXTURE_H_
