#ifndef LOOM_SERVICE_SERVICE_EXPORT_H_
#define LOOM_SERVICE_SERVICE_EXPORT_H_

// Marks a class that libservice.so exports; the library builds everything else hidden.
#define LOOM_SERVICE_EXPORT __attribute__((visibility("default")))

#endif  // LOOM_SERVICE_SERVICE_EXPORT_H_
