# The engine's own mruby (tools/mruby/build_mruby.sh) as the target mruby::mruby,
# and hv_embed_ruby() to compile Ruby sources into a bytecode image linked
# into the program.
set(MRUBY_LIBRARY "${HALVANE_MRUBY_DIR}/host/lib/libmruby.a")
set(MRUBY_MRBC "${HALVANE_MRUBY_DIR}/host/bin/mrbc")
if(NOT EXISTS "${MRUBY_LIBRARY}" OR NOT EXISTS "${MRUBY_MRBC}")
  message(FATAL_ERROR "The engine's mruby is not built in ${HALVANE_MRUBY_DIR}: run `make setup`")
endif()
file(STRINGS "${HALVANE_MRUBY_DIR}/defines.txt" MRUBY_DEFINES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${HALVANE_MRUBY_DIR}/stamp")

add_library(mruby::mruby STATIC IMPORTED GLOBAL)
set_target_properties(mruby::mruby PROPERTIES
  IMPORTED_LOCATION "${MRUBY_LIBRARY}"
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${HALVANE_MRUBY_DIR}/include"
  INTERFACE_INCLUDE_DIRECTORIES "${HALVANE_MRUBY_DIR}/include"
  INTERFACE_COMPILE_DEFINITIONS "${MRUBY_DEFINES}"
  INTERFACE_LINK_LIBRARIES "m")

# hv_embed_ruby(TARGET SYMBOL LIST_FILE): a static library holding the
# bytecode image SYMBOL (and SYMBOL_size) of every file named in LIST_FILE,
# in that order; paths are relative to the source root so backtraces name
# "pelk/runtime.rb".
function(hv_embed_ruby target symbol list_file)
  file(STRINGS "${list_file}" lines)
  set(sources "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    list(APPEND sources "${line}")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
  list(TRANSFORM sources PREPEND "${CMAKE_SOURCE_DIR}/" OUTPUT_VARIABLE abs_sources)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DMRBC=${MRUBY_MRBC} -DSYMBOL=${symbol} -DOUT=${out}
            "-DSOURCES=${sources}" -P "${CMAKE_SOURCE_DIR}/cmake/embed_ruby.cmake"
    DEPENDS ${abs_sources} "${list_file}" "${CMAKE_SOURCE_DIR}/cmake/embed_ruby.cmake" "${MRUBY_MRBC}"
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    COMMENT "Compiling the engine library to bytecode (${symbol})"
    VERBATIM)
  add_library(${target} STATIC "${out}")
endfunction()
