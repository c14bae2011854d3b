# The Windows engine library in two files (bridge.h says why):
#  - korsurtc_core.dll, the engine's sources built by mingw-w64, exporting the control interface
#    by name and korsurtc_core_connect, the layer's way in;
#  - KORSURTC.dll, windows/layer/engine_layer.cc built by clang in the Microsoft C++ ABI and
#    linked by lld-link: ordinals 1 (createRtcEngine) and 3 (getErrorDescription) without names,
#    and every control function forwarded by name to the core, so KORSURTC.def stays what the
#    library exports.
# `KORSURTC` is then an interface target: the include folders, the import library dlltool makes
# from KORSURTC.def, and the build of both files.
find_program(WF_LAYER_CLANG NAMES clang++ clang++-14 REQUIRED)
find_program(WF_LAYER_LLD_LINK NAMES lld-link lld-link-14 REQUIRED)

set(wf_public_def ${CMAKE_CURRENT_SOURCE_DIR}/KORSURTC.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${wf_public_def})
file(STRINGS ${wf_public_def} wf_def_lines)
set(wf_control_names)
foreach(line IN LISTS wf_def_lines)
  if(line MATCHES "^[ \t]+(korsurtc_[a-z_0-9]+)[ \t]*$")
    list(APPEND wf_control_names ${CMAKE_MATCH_1})
  endif()
endforeach()

set(wf_core_def ${CMAKE_CURRENT_BINARY_DIR}/korsurtc_core.def)
set(wf_layer_def ${CMAKE_CURRENT_BINARY_DIR}/KORSURTC_layer.def)
set(core_text "LIBRARY korsurtc_core\nEXPORTS\n  createRtcEngine @1 NONAME\n  getErrorDescription @3 NONAME\n  korsurtc_core_connect\n")
set(layer_text "LIBRARY KORSURTC\nEXPORTS\n  createRtcEngine @1 NONAME\n  getErrorDescription @3 NONAME\n")
foreach(name IN LISTS wf_control_names)
  string(APPEND core_text "  ${name}\n")
  # On the command line: lld-link would put an underscore before a forward target in a .def.
  list(APPEND wf_layer_forwards "/export:${name}=korsurtc_core.${name}")
endforeach()
file(CONFIGURE OUTPUT ${wf_core_def} CONTENT "${core_text}")
file(CONFIGURE OUTPUT ${wf_layer_def} CONTENT "${layer_text}")

target_sources(korsurtc_core PRIVATE windows/core_bridge.cc ${wf_core_def})
target_include_directories(korsurtc_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_definitions(korsurtc_core PRIVATE KORSURTC_BUILDING_CORE)
set_target_properties(korsurtc_core PROPERTIES PREFIX "" IMPORT_PREFIX "")
wf_clean_unload(korsurtc_core)
wf_release_thread_record(korsurtc_core)

set(wf_layer_source ${CMAKE_CURRENT_SOURCE_DIR}/windows/layer/engine_layer.cc)
set(wf_layer_object ${CMAKE_CURRENT_BINARY_DIR}/engine_layer.obj)
set(wf_layer_dll ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/KORSURTC.dll)
set(wf_layer_implib ${CMAKE_CURRENT_BINARY_DIR}/KORSURTC_layer.lib)
set(wf_import_lib ${CMAKE_CURRENT_BINARY_DIR}/libKORSURTC.dll.a)
file(GLOB wf_engine_headers ${PROJECT_SOURCE_DIR}/engine/include/engine/*.h)

add_custom_command(
  OUTPUT ${wf_layer_object}
  COMMAND ${WF_LAYER_CLANG} --target=i686-pc-windows-msvc -std=c++17 -O2 -ffreestanding -nostdinc++
          -fno-exceptions -fno-rtti -Wall -Wextra -Werror -Wno-unused-parameter -Wnon-virtual-dtor
          -DKORSURTC_BUILDING_LIBRARY
          -I${CMAKE_CURRENT_SOURCE_DIR}/windows/layer/shim -I${CMAKE_CURRENT_SOURCE_DIR}/windows -I${CMAKE_CURRENT_SOURCE_DIR}/include -I${PROJECT_SOURCE_DIR}/engine/include
          -c ${wf_layer_source} -o ${wf_layer_object}
  DEPENDS ${wf_layer_source} ${CMAKE_CURRENT_SOURCE_DIR}/windows/bridge.h ${wf_engine_headers}
          ${CMAKE_CURRENT_SOURCE_DIR}/include/korsurtc/event_table.h
          ${CMAKE_CURRENT_SOURCE_DIR}/windows/layer/shim/cstdint ${CMAKE_CURRENT_SOURCE_DIR}/windows/layer/shim/cstddef
  COMMENT "Engine layer in the Microsoft C++ ABI (clang)"
  VERBATIM)
# /safeseh:no: mingw-w64's import objects carry no SafeSEH table. /Brepro: no time stamp.
add_custom_command(
  OUTPUT ${wf_layer_dll} ${wf_layer_implib}
  COMMAND ${WF_LAYER_LLD_LINK} /dll /noentry /nodefaultlib /safeseh:no /machine:x86 /Brepro
          /def:${wf_layer_def} ${wf_layer_forwards} /out:${wf_layer_dll} /implib:${wf_layer_implib}
          ${wf_layer_object} $<TARGET_LINKER_FILE:korsurtc_core>
  DEPENDS ${wf_layer_object} ${wf_layer_def} korsurtc_core
  COMMENT "Linking KORSURTC.dll (lld-link)"
  VERBATIM)
add_custom_command(
  OUTPUT ${wf_import_lib}
  COMMAND ${CMAKE_DLLTOOL} --input-def ${wf_public_def} --dllname KORSURTC.dll --output-lib ${wf_import_lib}
  DEPENDS ${wf_public_def}
  COMMENT "Import library of KORSURTC.dll"
  VERBATIM)
add_custom_target(KORSURTC_layer ALL DEPENDS ${wf_layer_dll} ${wf_import_lib})

add_library(KORSURTC INTERFACE)
target_include_directories(KORSURTC INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(KORSURTC INTERFACE wf_engine_api)
target_link_libraries(KORSURTC INTERFACE ${wf_import_lib})
add_dependencies(KORSURTC KORSURTC_layer)
# The file tests read, as $<TARGET_FILE:...> would give it for a built library.
set(WF_ENGINE_DLL ${wf_layer_dll} CACHE INTERNAL "KORSURTC.dll as the module and the tests load it")
