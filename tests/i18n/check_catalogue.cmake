# Fails when the catalogue PO has an untranslated or fuzzy entry, or when a text marked in the C++ sources
# under SOURCE_DIR (keywords _, N_ and ngettext_) is missing from it.
# cmake -DPO=<file.po> -DSOURCE_DIR=<dir> -DWORK_DIR=<dir> -DXGETTEXT=... -DMSGFMT=... -DMSGMERGE=... -DMSGATTRIB=...
#       -P check_catalogue.cmake
foreach(var PO SOURCE_DIR WORK_DIR XGETTEXT MSGFMT MSGMERGE MSGATTRIB)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${MSGFMT} --check --statistics -o /dev/null ${PO}
  RESULT_VARIABLE result ERROR_VARIABLE statistics OUTPUT_VARIABLE statistics_out)
string(APPEND statistics "${statistics_out}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "msgfmt rejects ${PO}:\n${statistics}")
endif()
if(statistics MATCHES "fuzzy|untranslated")
  message(FATAL_ERROR "${PO} is incomplete: ${statistics}")
endif()

file(GLOB_RECURSE sources ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
list(SORT sources)
file(MAKE_DIRECTORY ${WORK_DIR})
set(pot ${WORK_DIR}/code.pot)
execute_process(COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --force-po --no-location
    --keyword --keyword=_ --keyword=N_ --keyword=ngettext_:1,2 -o ${pot} ${sources}
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed:\n${errors}")
endif()
# Merged with the code's texts, every text the catalogue lacks shows up untranslated, with its msgid.
set(merged ${WORK_DIR}/merged.po)
execute_process(COMMAND ${MSGMERGE} --quiet --no-fuzzy-matching -o ${merged} ${PO} ${pot}
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "msgmerge failed:\n${errors}")
endif()
execute_process(COMMAND ${MSGATTRIB} --untranslated --no-obsolete --no-wrap ${merged}
  RESULT_VARIABLE result OUTPUT_VARIABLE missing ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "msgattrib failed:\n${errors}")
endif()
if(missing MATCHES "\nmsgid \"[^\"\n]")
  message(FATAL_ERROR "Texts of the code missing from ${PO} (the entries after the header):\n${missing}")
endif()
message(STATUS "${PO}: ${statistics}")
