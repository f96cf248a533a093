# Compresses IN into OUT with GZIP as Debian's policy asks for manual pages
# and changelogs: best compression, no file name and no time stamp.
#   cmake -DGZIP=gzip -DIN=page.1 -DOUT=page.1.gz -P gzip_file.cmake
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${GZIP} -9nc ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${GZIP} -9nc ${IN}: status ${rc}")
endif()
