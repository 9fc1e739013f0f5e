# The value-field service windows' reply decoders (adjustment data, counters, memory monitor) on arbitrary replies.
ventrolab_add_fuzzer(fuzz_servicereplies SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_servicereplies.cpp
  LIBS ventrolab_service_core)
