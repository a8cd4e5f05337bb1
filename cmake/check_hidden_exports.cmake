# cmake -P: fails when the shared library LIBRARY exports what only its own code uses: what the
# raster and simulated-GPU internals of the Skia layer define, or instances of the callback
# templates, which every user makes for itself. NM: the nm to read the dynamic symbol table with.
execute_process(COMMAND ${NM} -DC --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols
                COMMAND_ERROR_IS_FATAL ANY)
set(owner "(vtable for |typeinfo for |typeinfo name for )?")
string(REGEX MATCHALL
       "\n[0-9a-f]+ [A-Za-z] ${owner}(skia_raster::|skia_gpu::|base::internal::(Invoker|BindState)<)[^\n]*"
       internals "\n${symbols}")
list(LENGTH internals count)
if(count GREATER 0)
  list(GET internals 0 first)
  string(STRIP "${first}" first)
  message(FATAL_ERROR "${LIBRARY} exports ${count} internal symbols, the first: ${first}")
endif()
