# The XML and JSON converters over the public conformance corpora, fetched
# when the test runs (skipped, and saying so, when they cannot be).

add_executable(parse_conformance bridge/conformance/parse_conformance.cpp)
target_link_libraries(parse_conformance PRIVATE hv_bridge)
add_test(NAME bridge.parse_conformance
         COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/bridge/conformance/parse_conformance.sh"
                 $<TARGET_FILE:parse_conformance>
                 "${CMAKE_CURRENT_SOURCE_DIR}/bridge/conformance"
                 "${CMAKE_BINARY_DIR}/conformance_corpora")
set_tests_properties(bridge.parse_conformance PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
