# Preset files and "TSQ" replies.
ventrolab_add_fuzzer(fuzz_presetfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_presetfile.cpp
                     LIBS ventrolab_measurement_core)
