# The service modules' parsers of outside input: configuration templates, ".qtc" lines and error memory
# entries, each also run through its step machine.
foreach(target fuzz_template fuzz_qtclines fuzz_errmem)
  ventrolab_add_fuzzer(${target} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp LIBS ventrolab_service_core)
endforeach()
