# Reply handling of the live display and the remote control.
ventrolab_add_fuzzer(fuzz_livereplies SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_livereplies.cpp
                     LIBS ventrolab_measurement_core)
target_include_directories(fuzz_livereplies PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
