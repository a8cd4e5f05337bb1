#ifndef PLATFORM_WEFT_BINDINGS_EXPORT_H_
#define PLATFORM_WEFT_BINDINGS_EXPORT_H_

// Marks what the bindings library (generated bindings and the struct readers and writers beside
// them) exports; the library builds everything else hidden.
#define LOOM_BINDINGS_EXPORT [[gnu::visibility("default")]]

#endif  // PLATFORM_WEFT_BINDINGS_EXPORT_H_
