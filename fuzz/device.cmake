ventrolab_add_fuzzer(fuzz_linereceiver SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_linereceiver.cpp LIBS ventrolab_device)
ventrolab_add_fuzzer(fuzz_getfield SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_getfield.cpp LIBS ventrolab_device)
ventrolab_add_fuzzer(fuzz_verifyreply SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_verifyreply.cpp LIBS ventrolab_device)
