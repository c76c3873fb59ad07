# Shared build helpers. Source folders are globbed so that a new file or
# sub-folder needs no edit of a shared list.

set(VKT_GAME_MODULE_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/game_module.ver)
set(VKT_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/lsan.supp)
set(VKT_TSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/tsan.supp)

# vkt_glob_sources(<out-var> <dir>...): every C, C++ and assembly source below the folders.
function(vkt_glob_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${dir}/*.cpp ${dir}/*.c ${dir}/*.S)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# vkt_add_subdirectories(): add every direct child folder that has a CMakeLists.txt.
function(vkt_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# vkt_add_test_suite(<name> SOURCES ... LIBS ...): one GoogleTest program, its cases listed to CTest.
function(vkt_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock pthread)
  target_compile_definitions(${name} PRIVATE
    VKT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VKT_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VKT_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set(properties ${ARG_PROPERTIES})
  if(ASAN)
    # Leaks inside system libraries (see the file) are not reported; the host
    # programs a test starts inherit the setting. The checker is not told of
    # new dynamic TLS blocks: it would guess each one's bounds from a header
    # this C library no longer writes, and fault at exit on a block that
    # starts 16 bytes into a page. It finds them through each thread's own
    # records all the same.
    list(APPEND properties ENVIRONMENT
         "LSAN_OPTIONS=suppressions=${VKT_LSAN_SUPPRESSIONS} intercept_tls_get_addr=0")
  endif()
  if(TSAN)
    # A race report ends the program that found it, so it fails its test; the
    # host programs a test starts inherit the setting. The libraries whose own
    # calls go unchecked (Mesa's above all) are named one by one in the
    # suppressions file, each with its reason.
    list(APPEND properties ENVIRONMENT
         "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${VKT_TSAN_SUPPRESSIONS}")
  endif()
  if(properties)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# vkt_module_code(<target>): compile a library for the inside of a game module:
# position independent, every symbol hidden, so nothing of the module can
# interpose on the host or on another module.
function(vkt_module_code target)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE -fno-gnu-unique -fcheck-new)
endfunction()

# vkt_add_game_module(<target> SOURCES ... [LIBS ...]): a game module, a shared
# object named <target>.q86 in the common bin folder. It exports only its entry
# and its two version bytes; everything else is hidden and bound inside the
# object (-Bsymbolic), so the module's allocator and operator new never
# interpose on the host or another module. The C++ runtime is linked in
# statically so its containers allocate through the module's operator new, and
# -fno-gnu-unique lets dlclose really unload it, so each load starts from zeroed
# statics. Every undefined symbol must resolve at link time.
function(vkt_add_game_module target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES} $<TARGET_OBJECTS:kv_module_objects>)
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".q86"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    LINK_DEPENDS ${VKT_GAME_MODULE_EXPORTS})
  vkt_module_code(${target})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} kv_engine m)
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${VKT_GAME_MODULE_EXPORTS}
    # The entry lives in kv_engine; pull it (and through it the start-up and
    # allocator) out of the archive.
    -Wl,--undefined=_KvAppEntry -Wl,--undefined=_KvAppVersionMajor -Wl,--undefined=_KvAppVersionMinor
    -Wl,-Bsymbolic -Wl,--no-undefined
    -static-libstdc++ -static-libgcc)
endfunction()
