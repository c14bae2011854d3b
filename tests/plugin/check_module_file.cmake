# Checks the module file as a host loads it: exactly the three entry points exported, the
# engine library needed and found beside it, no GL or EGL library.
#   cmake -DMODULE=<file> -DNM=<nm> -DREADELF=<readelf> -P check_module_file.cmake
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(exported "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND exported "${name}")
endforeach()
list(SORT exported)
if(NOT exported STREQUAL "PPP_GetInterface;PPP_InitializeModule;PPP_ShutdownModule")
  message(FATAL_ERROR "exported symbols: ${exported}")
endif()

execute_process(COMMAND ${READELF} -d ${MODULE}
                OUTPUT_VARIABLE dynamic RESULT_VARIABLE readelf_result)
if(NOT readelf_result EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${MODULE}")
endif()
if(NOT dynamic MATCHES "NEEDED[^\n]*\\[libKORSURTC\\.so\\]")
  message(FATAL_ERROR "libKORSURTC.so is not needed:\n${dynamic}")
endif()
if(dynamic MATCHES "\\[lib(GL|EGL|GLES)[^]]*\\]")
  message(FATAL_ERROR "a GL library is needed:\n${dynamic}")
endif()
if(NOT dynamic MATCHES "(RPATH|RUNPATH)[^\n]*\\[\\$ORIGIN\\]")
  message(FATAL_ERROR "the module does not look beside itself for libraries:\n${dynamic}")
endif()
message(STATUS "exports: ${exported}")
