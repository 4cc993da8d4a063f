# Every test starts with the app's server addresses at port 0, where connections are refused at once and
# no server can ever listen: what the app does with no server given, set here so that a developer's own
# TAMIRO_*_URL settings never reach a test. A test that wants a server starts its own and points these
# at it (or passes the program --server URL).
set(TAMIRO_TEST_SERVERS TAMIRO_RPC_URL=http://127.0.0.1:0 TAMIRO_REPORT_URL=http://127.0.0.1:0
  TAMIRO_FILE_URL=http://127.0.0.1:0 TAMIRO_POLICY_URL=http://127.0.0.1:0)

# tamiro_add_tests(<glob-dir> <prefix> <libs...>): every *_test.cpp in the
# folder becomes its own executable, so one broken file never blocks the rest.
function(tamiro_add_tests dir prefix)
  file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  if(support_sources)
    add_library(${prefix}_support STATIC ${support_sources})
    target_link_libraries(${prefix}_support PUBLIC ${ARGN} GTest::gtest GTest::gmock)
    target_compile_definitions(${prefix}_support PUBLIC
      TAMIRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TAMIRO_ASSET_DIR="${TAMIRO_ASSET_DIR}"
      TAMIRO_TEST_DATA_DIR="${dir}/data" TAMIRO_BINARY_DIR="${CMAKE_BINARY_DIR}")
    set(extra ${prefix}_support)
  endif()
  foreach(src ${test_sources})
    get_filename_component(name ${src} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${src})
    target_compile_options(${target} PRIVATE ${TAMIRO_WARNINGS})
    target_link_libraries(${target} PRIVATE ${extra} ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
    if(NOT support_sources)
      target_compile_definitions(${target} PRIVATE
        TAMIRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TAMIRO_ASSET_DIR="${TAMIRO_ASSET_DIR}"
        TAMIRO_TEST_DATA_DIR="${dir}/data" TAMIRO_BINARY_DIR="${CMAKE_BINARY_DIR}")
    endif()
    set_property(GLOBAL APPEND PROPERTY TAMIRO_ALL_TEST_TARGETS ${target})
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "TAMIRO_DATA_DIR=${CMAKE_BINARY_DIR}/testdata/${target};TAMIRO_AUDIO=virtual;${TAMIRO_TEST_SERVERS}")
  endforeach()
endfunction()

# tamiro_add_fuzzers(<dir> <libs...>): every NAME_fuzz.cpp in the folder becomes the libFuzzer program
# NAME_fuzz (`./tamiro fuzz NAME SECONDS`); NAME.dict beside it is its dictionary and corpus/NAME its seeds.
function(tamiro_add_fuzzers dir)
  file(GLOB fuzz_sources CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
  foreach(src ${fuzz_sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARGN})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_compile_definitions(${name} PRIVATE TAMIRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  endforeach()
endfunction()
