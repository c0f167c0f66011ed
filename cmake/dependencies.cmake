# Debian's packages, found through pkg-config; each becomes an imported target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(PHYSFS REQUIRED IMPORTED_TARGET physfs)

set(HALVANE_DEFAULT_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
if(NOT EXISTS "${HALVANE_DEFAULT_FONT}")
  message(FATAL_ERROR "DejaVu Sans is missing: install fonts-dejavu-core")
endif()
configure_file("${HALVANE_DEFAULT_FONT}" "${HALVANE_DIST_DIR}/font.ttf" COPYONLY)
hv_install_folder_file(font.ttf)

# hv_folder_library(NAME DEPS...): a static library of every *.cpp in the
# calling folder (an interface library while the folder has none yet).
function(hv_folder_library name)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()
