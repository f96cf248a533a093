# Compiles the example PPDs as examples/sample.pak was made and compares.
execute_process(COMMAND ${PAKTOOL} compile -q -o ${OUT} ${PPDS} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "paktool compile failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${SAMPLE} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "examples/sample.pak is not what paktool compile makes of the example PPDs now; remake it with\n"
                      "  paktool compile -o examples/sample.pak examples/fieldfare-lx4200.ppd examples/fieldfare-cx5600.ppd examples/fieldfare-lx2100.ppd")
endif()
