# wf_clean_unload(target...): a mingw-w64 DLL that gives back what it took when it is unloaded,
# so that a host can load and unload it any number of times in one process
# (tests/windows/unload_cycles_test.cc). The static runtime's pthread_once and thread-specific
# keys are replaced by runtime/pthread_once.cc and runtime/pthread_keys.cc, which say why.
function(wf_clean_unload)
  foreach(target IN LISTS ARGN)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/windows/runtime/pthread_once.cc
                                     ${PROJECT_SOURCE_DIR}/cmake/windows/runtime/pthread_keys.cc)
    foreach(name IN ITEMS pthread_once pthread_key_create pthread_key_delete pthread_getspecific
                          pthread_setspecific)
      target_link_options(${target} PRIVATE "LINKER:--wrap=${name}")
    endforeach()
  endforeach()
endfunction()

# wf_release_thread_record(target...): for a DLL that starts threads from its host's threads:
# at unload the unloading thread's winpthreads record goes back (runtime/pthread_record.cc).
function(wf_release_thread_record)
  foreach(target IN LISTS ARGN)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/windows/runtime/pthread_record.cc)
  endforeach()
endfunction()
