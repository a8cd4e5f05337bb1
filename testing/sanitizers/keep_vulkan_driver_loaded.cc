// Built into every test binary of an AddressSanitizer build.
//
// Mesa's Vulkan software driver keeps a block from a one-time initialisation in its own globals,
// and the Vulkan loader unloads the driver with the last instance, after which the leak check at
// exit finds the block held by nothing. Keeping the driver loaded for the whole process leaves
// its globals where the leak check looks. Where the driver is not installed this does nothing.
#include <dlfcn.h>

namespace {

[[maybe_unused]] const bool kDriverKept =
    dlopen("libvulkan_lvp.so", RTLD_LAZY | RTLD_NODELETE) != nullptr;

}  // namespace
