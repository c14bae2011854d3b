# Header-only libraries for the Windows build, taken from the build machine's Debian packages:
# the Khronos OpenGL ES 2.0 and 3.0 headers (libgles-dev; only GL's constants and types are used:
# the host looks its GL entry points up at run time), CLI11 (libcli11-dev), nlohmann-json (nlohmann-json3-dev) and Boost's
# headers (libboost-dev; Beast and Asio for the page server).
#
# Their CMake packages would put the machine's own /usr/include on the cross compiler's path,
# where glibc's headers would shadow mingw-w64's. So each gets a folder of its own in the build
# folder holding links to just its headers, and the targets the project links are defined on
# those here, before anything asks find_package (whose package files then see the targets and
# add nothing).
set(WF_STAGED_HEADERS_FROM /usr/include CACHE PATH "Where the staged headers are copied from")

# wf_stage_headers(TARGET path...): links each file or folder (relative to
# WF_STAGED_HEADERS_FROM) into a folder of TARGET's and makes TARGET an imported interface
# target on it.
function(wf_stage_headers target)
  string(MAKE_C_IDENTIFIER ${target} folder)  # Boost::headers -> Boost__headers
  set(out ${CMAKE_BINARY_DIR}/staged-headers/${folder})
  foreach(path ${ARGN})
    if(NOT EXISTS ${WF_STAGED_HEADERS_FROM}/${path})
      message(FATAL_ERROR "${WF_STAGED_HEADERS_FROM}/${path} is missing: install its Debian package")
    endif()
    get_filename_component(parent ${path} DIRECTORY)
    file(MAKE_DIRECTORY ${out}/${parent})
    file(CREATE_LINK ${WF_STAGED_HEADERS_FROM}/${path} ${out}/${path} SYMBOLIC)
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${out}
                                             INTERFACE_INCLUDE_DIRECTORIES ${out})
endfunction()

wf_stage_headers(wf::khronos_headers GLES2/gl2.h GLES2/gl2platform.h GLES3/gl3.h GLES3/gl3platform.h
                 KHR/khrplatform.h)
wf_stage_headers(CLI11::CLI11 CLI)
wf_stage_headers(nlohmann_json::nlohmann_json nlohmann)
wf_stage_headers(Boost::headers boost)
# FindBoost looks for the headers itself (for their version); it is pointed at the same folder.
set(Boost_INCLUDE_DIR ${CMAKE_BINARY_DIR}/staged-headers/Boost__headers CACHE PATH "Boost headers (staged)" FORCE)
