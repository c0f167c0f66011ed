# Native extensions for the loader's tests, built as modules against the
# engine's headers the way a game's would be (VM defines, unwind tables), and
# a zip that holds one of them, for the archive-mount case.
set(hv_ext_stage "${CMAKE_CURRENT_BINARY_DIR}/extensions")
set(hv_ext_zip_stage "${CMAKE_CURRENT_BINARY_DIR}/extensions_zip")
file(MAKE_DIRECTORY "${hv_ext_zip_stage}")
foreach(name hvx_sample hvx_lookup_only hvx_mismatch)
  add_library(${name} MODULE bridge/extensions/${name}.cpp)
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${hv_ext_stage}/native/linux")
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_include_directories(${name} SYSTEM PRIVATE "${HALVANE_MRUBY_DIR}/include")
  target_compile_definitions(${name} PRIVATE ${MRUBY_DEFINES})
  target_compile_options(${name} PRIVATE -fexceptions)
endforeach()
add_custom_command(
  OUTPUT "${hv_ext_zip_stage}/zipped.zip"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${hv_ext_zip_stage}/native/linux"
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:hvx_sample> "${hv_ext_zip_stage}/native/linux/hvx_zipped.so"
  COMMAND ${CMAKE_COMMAND} -E tar cf zipped.zip --format=zip native
  WORKING_DIRECTORY "${hv_ext_zip_stage}"
  DEPENDS hvx_sample)
add_custom_target(hvx_zipped DEPENDS "${hv_ext_zip_stage}/zipped.zip")
add_dependencies(tests_bridge hvx_sample hvx_lookup_only hvx_mismatch hvx_zipped)
target_compile_definitions(tests_bridge PRIVATE HVX_TEST_EXTENSIONS="${hv_ext_stage}"
                                                HVX_TEST_EXTENSION_ZIP="${hv_ext_zip_stage}/zipped.zip")
