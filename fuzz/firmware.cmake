# The firmware update's Intel HEX reader.
ventrolab_add_fuzzer(fuzz_hexfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_hexfile.cpp
  ${CMAKE_SOURCE_DIR}/src/modules/service/hexfile.cpp LIBS ventrolab_i18n Qt6::Core)
target_include_directories(fuzz_hexfile PRIVATE ${CMAKE_SOURCE_DIR}/src/modules/service)
