# wf_warnings(target): warnings as errors for our own code.
function(wf_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
  else()
    # clang names gcc's -Wshadow=local differently. clang also checks the thread-safety
    # annotations (ppapi/cpp/thread_annotations.h, plugin/module/main_thread.h), as errors
    # like the rest.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      set(local_shadowing -Wshadow-uncaptured-local)
      set(thread_safety -Wthread-safety)
    else()
      set(local_shadowing -Wshadow=local)
      set(thread_safety)
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter
                                             $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
                                             ${local_shadowing} ${thread_safety})
  endif()
endfunction()
