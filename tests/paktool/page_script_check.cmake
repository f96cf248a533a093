# Checks the syntax of the script of paktool html's page with node --check,
# so that a syntax error fails a test where no browser is installed:
#   cmake -DPAGE=html_page.html -DNODE=node -DOUT=page.js -P page_script_check.cmake
file(READ "${PAGE}" page)
string(FIND "${page}" "<script>" open REVERSE)
string(FIND "${page}" "</script>" close REVERSE)
if(open EQUAL -1 OR close LESS open)
  message(FATAL_ERROR "${PAGE} has no script element")
endif()
math(EXPR from "${open} + 8")
math(EXPR count "${close} - ${from}")
string(SUBSTRING "${page}" ${from} ${count} script)
file(WRITE "${OUT}" "${script}")
execute_process(COMMAND ${NODE} --check ${OUT} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the page's script does not parse:\n${err}")
endif()
