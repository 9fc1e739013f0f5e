# The INI reader and the settings tree reading arbitrary configuration files.
ventrolab_add_fuzzer(fuzz_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_settings.cpp LIBS ventrolab_settings)
