# libFuzzer drivers for the loaders: fuzz/fuzz_<target>.cpp -> fuzz_<target>.
# The libraries carry -fsanitize=fuzzer-no-link (set by the "fuzz" preset); only the drivers
# link libFuzzer's main.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "PADDLEDUNK_FUZZ needs clang (use the \"fuzz\" preset)")
endif()

file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/fuzz_*.cpp)
foreach(src ${FUZZ_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE paddledunk_game)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_compile_definitions(${name} PRIVATE PADDLEDUNK_FUZZ_ASSETS="${PADDLEDUNK_ASSET_DIR}")
  add_dependencies(${name} paddledunk_assets)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
