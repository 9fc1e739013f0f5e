ventrolab_add_fuzzer(fuzz_linereceiver SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_linereceiver.cpp LIBS ventrolab_device)
ventrolab_add_fuzzer(fuzz_getfield SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_getfield.cpp LIBS ventrolab_device)
ventrolab_add_fuzzer(fuzz_verifyreply SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_verifyreply.cpp LIBS ventrolab_device)
ventrolab_add_fuzzer(fuzz_statusdecoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_statusdecoder.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/statusdecoder.cpp LIBS ventrolab_device ventrolab_i18n Qt6::Gui)
target_include_directories(fuzz_statusdecoder PRIVATE ${CMAKE_SOURCE_DIR}/src/shell)
