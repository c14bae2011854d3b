# ThreadRules.OffThreadReadsFailToCompile: thread_rules/off_thread_read.cc compiles as it is,
# and fails with the analysis's message for each read of a main-thread member off the main
# thread. The clean compile shows that a failure comes from the read, not from the setup.
#   -DCXX=compiler -DSOURCE=file -DINCLUDES=a;b;c
#   -DREADS="RENDERER:viewWidth_ != 0,INSTANCE:deviceManager_ != nullptr": whose member, a read
set(flags -std=c++17 -fsyntax-only -Wthread-safety -Werror)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -I${dir})
endforeach()

execute_process(COMMAND ${CXX} ${flags} ${SOURCE} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the file does not compile as it is:\n${errors}")
endif()

string(REPLACE "," ";" READS "${READS}")
foreach(read IN LISTS READS)
  string(REGEX MATCH "^([A-Z]+):(([A-Za-z_]+).*)$" parts "${read}")
  set(whose ${CMAKE_MATCH_1})
  set(expression ${CMAKE_MATCH_2})
  set(member ${CMAKE_MATCH_3})
  execute_process(COMMAND ${CXX} ${flags} "-DWF_${whose}_READ=${expression}" ${SOURCE}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(status EQUAL 0)
    message(FATAL_ERROR "${read} off the main thread compiled")
  endif()
  if(NOT errors MATCHES "reading variable '${member}' requires holding main thread 'kMainThread'")
    message(FATAL_ERROR "${read} failed, but not for the main thread:\n${errors}")
  endif()
  message(STATUS "${read}: refused")
endforeach()
