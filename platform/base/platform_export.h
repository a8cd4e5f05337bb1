#ifndef PLATFORM_BASE_PLATFORM_EXPORT_H_
#define PLATFORM_BASE_PLATFORM_EXPORT_H_

// Marks what libloom_platform.so exports: what the shipped libraries and the installed headers'
// users call. The library builds everything else hidden.
#define LOOM_PLATFORM_EXPORT [[gnu::visibility("default")]]

#endif  // PLATFORM_BASE_PLATFORM_EXPORT_H_
