# wf_clean_unload(target...): a mingw-w64 DLL that gives back what it took when it is unloaded,
# so that a host can load and unload it any number of times in one process
# (tests/windows/unload_cycles_test.cc). The static runtime's pthread_once is replaced by
# runtime/pthread_once.cc, which says why.
function(wf_clean_unload)
  foreach(target IN LISTS ARGN)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/windows/runtime/pthread_once.cc)
    target_link_options(${target} PRIVATE "LINKER:--wrap=pthread_once")
  endforeach()
endfunction()
