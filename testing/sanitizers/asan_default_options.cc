// Built into every test binary of an AddressSanitizer build; ASAN_OPTIONS still adds to it.
//
// g++ 12's sanitizer runtime misreads a dynamic TLS block that starts 16 bytes into a page, and
// Mesa's software rasteriser loads an LLVM whose TLS is laid out so: the leak check at exit then
// crashes ("Tracer caught signal 11") after every test passed. Without the __tls_get_addr
// interceptor the runtime does not track those blocks at all. That can only add false reports
// (pointers held in dynamic TLS alone), never hide a leak, and no thread of ours keeps memory
// there.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
