# wf_khronos_headers: the Khronos OpenGL ES 2.0 headers for the Windows build, which has none of
# its own. Only their constants and types are used (nothing on Windows links a GL); they are
# copied from the build machine's Debian package libgles-dev into the build folder, so the
# cross build never puts the machine's own include folder on its path.
set(WF_KHRONOS_INCLUDE_DIR /usr/include CACHE PATH "Folder holding GLES2/gl2.h and KHR/khrplatform.h")
set(wf_khronos_out ${CMAKE_BINARY_DIR}/khronos/include)
foreach(header GLES2/gl2.h GLES2/gl2platform.h KHR/khrplatform.h)
  if(NOT EXISTS ${WF_KHRONOS_INCLUDE_DIR}/${header})
    message(FATAL_ERROR "${WF_KHRONOS_INCLUDE_DIR}/${header} is missing (Debian package libgles-dev)")
  endif()
  configure_file(${WF_KHRONOS_INCLUDE_DIR}/${header} ${wf_khronos_out}/${header} COPYONLY)
endforeach()
add_library(wf_khronos_headers INTERFACE)
target_include_directories(wf_khronos_headers SYSTEM INTERFACE ${wf_khronos_out})
