# wf_release_module(target LIBRARIES lib...): the Windows module as it ships.
#  - a version resource: product name, version (PROJECT_VERSION), file description;
#  - built with debug information, which then goes to <file>.debug beside it; the module itself
#    is stripped and names that file (.gnu_debuglink) for debuggers;
#  - a time stamp derived from the image's own bytes (stamp_image.py, as the Microsoft linker's
#    /Brepro does), and no build folder in the code or the debug information, so that two clean
#    builds of one commit in two folders give the same bytes (tests/windows/check_reproducible.sh)
#    while two different builds carry different stamps for crash dumps to tell apart.
# The LIBRARIES are the module's own static libraries: they are compiled the same way.
enable_language(RC)
find_program(WF_PYTHON3 python3 REQUIRED)

# Who the version resource names (CompanyName, LegalCopyright).
set(WRENFEATHER_COMPANY_NAME "Wrenfeather" CACHE STRING "CompanyName of the module's version resource")
set(WRENFEATHER_LEGAL_COPYRIGHT "Copyright (C) Wrenfeather. All rights reserved." CACHE STRING
    "LegalCopyright of the module's version resource")

function(wf_release_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBRARIES")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  # A double quote inside a resource string is written twice.
  string(REPLACE "\"" "\"\"" WF_RC_COMPANY_NAME "${WRENFEATHER_COMPANY_NAME}")
  string(REPLACE "\"" "\"\"" WF_RC_LEGAL_COPYRIGHT "${WRENFEATHER_LEGAL_COPYRIGHT}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/module_version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})

  foreach(part IN ITEMS ${target} ${arg_LIBRARIES})
    target_compile_options(${part} PRIVATE
      $<$<COMPILE_LANGUAGE:C,CXX>:-g -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=>)
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--no-insert-timestamp")

  set(file $<TARGET_FILE:${target}>)
  set(debug_name $<TARGET_FILE_NAME:${target}>.debug)
  # objcopy and strip write the time into the PE header unless SOURCE_DATE_EPOCH gives one:
  # 0, as the linker leaves it.
  set(fixed_time ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${fixed_time} ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${file}.debug
    COMMAND ${fixed_time} ${CMAKE_STRIP} --strip-all ${file}
    COMMAND ${fixed_time} ${CMAKE_OBJCOPY} --add-gnu-debuglink=${debug_name} ${file}
    COMMAND ${WF_PYTHON3} ${PROJECT_SOURCE_DIR}/cmake/windows/stamp_image.py ${file}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Debug information of ${target} into ${debug_name}; ${target} stripped and stamped"
    VERBATIM)
endfunction()
