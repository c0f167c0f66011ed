# What the build puts into the install folder (build/<kind>/dist), listed so
# that end-to-end cases copy exactly that and nothing a run wrote there
# (logs, saved state, screenshots, recordings). Whatever places a file in the
# install folder registers it here; tests/e2e/run_e2e.sh reads the list the
# build writes beside the folder, dist.manifest.

# hv_install_folder_file(RELATIVE_PATH): one file the build places there.
function(hv_install_folder_file relative_path)
  set_property(GLOBAL APPEND PROPERTY HALVANE_DIST_ENTRIES "${relative_path}")
endfunction()

# hv_install_folder_tree(RELATIVE_PATH SOURCE_DIR): a folder copied there
# from the sources; every file under SOURCE_DIR at build time counts.
function(hv_install_folder_tree relative_path source_dir)
  set_property(GLOBAL APPEND PROPERTY HALVANE_DIST_ENTRIES "${relative_path}=${source_dir}")
endfunction()

# Called once, after every folder has registered its files: the target that
# writes dist.manifest after the targets named (those that fill the folder).
function(hv_install_folder_manifest)
  get_property(entries GLOBAL PROPERTY HALVANE_DIST_ENTRIES)
  string(REPLACE ";" "\n" lines "${entries}")
  file(WRITE "${CMAKE_BINARY_DIR}/dist_entries.txt" "${lines}\n")
  add_custom_target(hv_dist_manifest ALL
    COMMAND ${CMAKE_COMMAND} "-DENTRIES=${CMAKE_BINARY_DIR}/dist_entries.txt" "-DDIST=${HALVANE_DIST_DIR}"
            "-DOUT=${CMAKE_BINARY_DIR}/dist.manifest" -P "${CMAKE_SOURCE_DIR}/cmake/write_dist_manifest.cmake"
    COMMENT "Listing the install folder"
    VERBATIM)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      add_dependencies(hv_dist_manifest ${target})
    endif()
  endforeach()
endfunction()
