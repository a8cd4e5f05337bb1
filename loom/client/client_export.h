#ifndef LOOM_CLIENT_CLIENT_EXPORT_H_
#define LOOM_CLIENT_CLIENT_EXPORT_H_

// Marks a class that libclient.so exports; the library builds everything else hidden.
#define LOOM_CLIENT_EXPORT __attribute__((visibility("default")))

#endif  // LOOM_CLIENT_CLIENT_EXPORT_H_
