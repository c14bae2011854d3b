# wf_warnings(target): warnings as errors for our own code.
function(wf_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
  else()
    # clang (the fuzz build) names gcc's -Wshadow=local differently. It also checks the
    # thread-safety annotations (ppapi/cpp/thread_annotations.h), as errors like the rest.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      set(shadow -Wshadow-uncaptured-local -Wthread-safety)
    else()
      set(shadow -Wshadow=local)
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter
                                             $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
                                             ${shadow})
  endif()
endfunction()
