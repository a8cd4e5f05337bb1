# cmake -DBINARY=... -P check_test_entries.cmake -- FILTER...: fails, naming them, when tests of
# the GoogleTest binary BINARY match none of the FILTERs of its CTest entries. It only lists the
# tests, running none.

# The full names of the tests `filter` selects, as the binary lists them.
function(list_tests filter out)
  execute_process(COMMAND ${BINARY} --gtest_list_tests --gtest_filter=${filter}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${BINARY} could not list its tests for '${filter}'")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suite)
  set(tests)
  foreach(line IN LISTS lines)
    # A value-parameterized name is followed by its parameter after '#'.
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line MATCHES "^([^ ]+\\.)$")
      set(suite ${CMAKE_MATCH_1})
    elseif(suite AND line MATCHES "^  ([^ ]+)$")
      list(APPEND tests "${suite}${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} ${tests} PARENT_SCOPE)
endfunction()

list_tests("*" uncovered)
# The filters follow the "--" after the script.
math(EXPR last "${CMAKE_ARGC} - 1")
set(in_filters FALSE)
foreach(i RANGE 1 ${last})
  if(in_filters)
    list_tests("${CMAKE_ARGV${i}}" covered)
    if(covered)
      list(REMOVE_ITEM uncovered ${covered})
    endif()
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(in_filters TRUE)
  endif()
endforeach()
list(LENGTH uncovered count)
if(count GREATER 0)
  string(REPLACE ";" "\n  " names "${uncovered}")
  message(FATAL_ERROR "Tests of ${BINARY} in no CTest entry (${count}):\n  ${names}")
endif()
