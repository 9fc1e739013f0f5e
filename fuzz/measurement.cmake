# The measurement record decoder and the measurement data core (directory entries, file walks).
ventrolab_add_fuzzer(fuzz_measrecord SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_measrecord.cpp LIBS ventrolab_measurement_core)
ventrolab_add_fuzzer(fuzz_direntry SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_direntry.cpp LIBS ventrolab_measurement_core)
