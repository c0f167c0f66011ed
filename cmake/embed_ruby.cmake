# Runs mrbc over SOURCES (one image, debug info on) and writes a C++ file
# defining SYMBOL and SYMBOL_size. A syntax error fails the build.
execute_process(
  COMMAND "${MRBC}" -g "-B${SYMBOL}" -o "${OUT}.tmp" ${SOURCES}
  RESULT_VARIABLE rc
  ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mrbc failed on the engine library:\n${err}")
endif()
file(READ "${OUT}.tmp" body)
file(WRITE "${OUT}" "#include <cstddef>\n${body}\nextern const size_t ${SYMBOL}_size = sizeof(${SYMBOL});\n")
file(REMOVE "${OUT}.tmp")
