# wf_ppapi_module(target): makes a MODULE library a PPAPI module file. The three entry points
# live in the ppapi_cpp archive and nothing in the module refers to them, so the linker is told
# to take them in; they are the file's only exports (hidden visibility on ELF, a .def file listing
# their plain names on Windows, where PP_EXPORT marks them dllexport so no decoration can creep
# in).
function(wf_ppapi_module target)
  # 32-bit Windows puts an underscore before C names.
  set(c_prefix "")
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(c_prefix "_")
  endif()
  foreach(entry_point PPP_InitializeModule PPP_GetInterface PPP_ShutdownModule)
    if(MSVC)
      target_link_options(${target} PRIVATE "/INCLUDE:${c_prefix}${entry_point}")
    else()
      target_link_options(${target} PRIVATE "LINKER:--undefined=${c_prefix}${entry_point}")
    endif()
  endforeach()
  if(NOT MSVC)
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/windows/ppapi_module.def)
  else()
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()
