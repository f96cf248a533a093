# Manual pages, installation and the Debian package of the three programs.
# Included from the top CMakeLists.txt after the programs (and the tests) are
# defined.

include(GNUInstallDirs)

# The date in the pages' title line; change it when the pages change.
set(KESTREL_MANUAL_DATE "2026-12-23")

# --- Manual pages -----------------------------------------------------------
# One source, doc/kestrel.1.in, filled in for each program with what its
# build profile fixes: the signature it accepts and the DESPPD layout.

# Reads the BUILD_PROFILE line of src/profiles/<name>.def.
function(kestrel_read_profile name out_signature out_layout)
  file(READ ${PROJECT_SOURCE_DIR}/src/profiles/${name}.def def)
  if(NOT def MATCHES "BUILD_PROFILE\\( *${name} *, *\"([^\"]*)\" *, *([A-Za-z]+) *\\)")
    message(FATAL_ERROR "src/profiles/${name}.def: no BUILD_PROFILE(${name}, \"...\", ...) line")
  endif()
  set(${out_signature} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${out_layout} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# What the page says about each DESPPD layout (its size is what
# DesppdSize() gives; the kestrel_man_pages test holds the two together).
set(KESTREL_LAYOUT_SIZE_Kestrel 152)
set(KESTREL_LAYOUT_SIZE_Plover 150)
set(KESTREL_LAYOUT_SIZE_Bittern 144)
set(KESTREL_LAYOUT_TEXT_Kestrel "the 152-byte descriptor, with the TrueType flag\n.BR fTTSupport .")
set(KESTREL_LAYOUT_TEXT_Plover "the 150-byte descriptor, without\n.BR fTTSupport .")
set(KESTREL_LAYOUT_TEXT_Bittern "the 144-byte descriptor, without\n.B fTTSupport\nand with\n.B sReserved1\nand\n.B sReserved2\nin place of the five page fields\n.BR ofsDfpgsz ,\n.BR ofsDefimagearea ,\n.BR ofsDefpaperdim ,\n.B iCmpgpairs\nand\n.BR ofsLspgCmnds .")

foreach(profile IN LISTS KESTREL_PROFILES)
  kestrel_read_profile(${profile} sig_${profile} layout_${profile})
  if(NOT DEFINED KESTREL_LAYOUT_SIZE_${layout_${profile}})
    message(FATAL_ERROR "cmake/install.cmake: nothing known about the layout ${layout_${profile}}")
  endif()
endforeach()

set(KESTREL_MAN_PAGES "")
foreach(profile IN LISTS KESTREL_PROFILES)
  set(KESTREL_PAGE_NAME ${profile})
  string(TOUPPER ${profile} KESTREL_PAGE_TITLE)
  set(KESTREL_PAGE_DATE ${KESTREL_MANUAL_DATE})
  set(KESTREL_PAGE_SIGNATURE "${sig_${profile}}")
  set(layout ${layout_${profile}})
  set(KESTREL_PAGE_DESPPD_SIZE ${KESTREL_LAYOUT_SIZE_${layout}})
  set(KESTREL_PAGE_LAYOUT "${KESTREL_LAYOUT_TEXT_${layout}}")
  # The line that --version prints.
  set(KESTREL_PAGE_VERSION_LINE
      "${profile} ${PROJECT_VERSION} (signature \"${sig_${profile}}\", ${KESTREL_PAGE_DESPPD_SIZE}-byte DESPPD)")

  # The other programs: those that take the same signature (and read the
  # blocks differently), and those that take another.
  set(same "")
  set(see_also "")
  foreach(other IN LISTS KESTREL_PROFILES)
    if(other STREQUAL profile)
      continue()
    endif()
    list(APPEND see_also ".BR ${other} (1)")
    if(sig_${other} STREQUAL sig_${profile})
      list(APPEND same ${other})
    endif()
  endforeach()
  if(same)
    list(JOIN same ", " same_text)
    set(KESTREL_PAGE_SIBLING_NOTE
        ".B ${same_text}\naccepts the same signature with another layout; nothing in a file tells the\nlayouts apart, so a file meant for the other program is read without complaint\nand shows wrong values.")
  else()
    set(KESTREL_PAGE_SIBLING_NOTE ".\\\" No other build accepts this signature.")
  endif()
  # The workbench that reads every generation.
  list(APPEND see_also ".BR paktool (1)")
  list(JOIN see_also ",\n" KESTREL_PAGE_SEE_ALSO)

  set(page ${PROJECT_BINARY_DIR}/doc/${profile}.1)
  configure_file(${PROJECT_SOURCE_DIR}/doc/kestrel.1.in ${page} @ONLY)
  list(APPEND KESTREL_MAN_PAGES ${page})
endforeach()

# The workbench's page, when the workbench is built.
set(KESTREL_INSTALLED_PROGRAMS ${KESTREL_PROFILES})
if(TARGET paktool)
  configure_file(${PROJECT_SOURCE_DIR}/doc/paktool.1.in ${PROJECT_BINARY_DIR}/doc/paktool.1 @ONLY)
  list(APPEND KESTREL_MAN_PAGES ${PROJECT_BINARY_DIR}/doc/paktool.1)
  list(APPEND KESTREL_INSTALLED_PROGRAMS paktool)
endif()

# The pages of the JSON document and of the html page (section 5), made from
# their Markdown at build time so that the two say the same.
set(KESTREL_FORMAT_PAGES "")
if(TARGET paktool)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    foreach(doc json html)
      set(md ${PROJECT_SOURCE_DIR}/doc/paktool-${doc}.md)
      set(page ${PROJECT_BINARY_DIR}/doc/paktool-${doc}.5)
      add_custom_command(
        OUTPUT ${page}
        COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/doc/md2man.py paktool-${doc} 5
                ${KESTREL_MANUAL_DATE} ${PROJECT_VERSION} ${md} ${page}
        DEPENDS ${md} ${PROJECT_SOURCE_DIR}/doc/md2man.py
        COMMENT "Making the manual page paktool-${doc}(5)")
      list(APPEND KESTREL_FORMAT_PAGES ${page})
    endforeach()
  else()
    message(STATUS "python3 not found: the pages paktool-json(5) and paktool-html(5) are not made")
  endif()
endif()

# Installed pages are compressed, as Debian's policy asks (gzip -9n: no name
# and no time stamp, so that a build is reproducible); the build tree keeps
# them plain for the tests that read them.
find_program(KESTREL_GZIP gzip)
set(KESTREL_INSTALLED_PAGES "")
foreach(page IN LISTS KESTREL_MAN_PAGES KESTREL_FORMAT_PAGES)
  if(KESTREL_GZIP)
    get_filename_component(page_name ${page} NAME)
    set(gz ${PROJECT_BINARY_DIR}/doc/gz/${page_name}.gz)
    add_custom_command(
      OUTPUT ${gz}
      COMMAND ${CMAKE_COMMAND} -DGZIP=${KESTREL_GZIP} -DIN=${page} -DOUT=${gz}
              -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
      DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake)
    list(APPEND KESTREL_INSTALLED_PAGES ${gz})
  else()
    list(APPEND KESTREL_INSTALLED_PAGES ${page})
  endif()
endforeach()
add_custom_target(kestrel_pages ALL DEPENDS ${KESTREL_INSTALLED_PAGES} ${KESTREL_FORMAT_PAGES})

# The package's copyright file, in Debian's machine-readable form, from the
# licence at the root; and the changelog of the (native) package.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_head LIMIT_COUNT 3 REGEX "[A-Za-z]")
if(NOT license_head MATCHES "Apache License;[ ]*Version ([0-9.]+)")
  message(FATAL_ERROR "LICENSE: not the Apache License with its version")
endif()
set(KESTREL_LICENSE_VERSION ${CMAKE_MATCH_1})
set(KESTREL_LICENSE Apache-${KESTREL_LICENSE_VERSION})
set(KESTREL_CONTACT "The kestrel developers <kestrel@example.org>")
configure_file(${PROJECT_SOURCE_DIR}/doc/debian/copyright.in ${PROJECT_BINARY_DIR}/doc/copyright @ONLY)
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^kestrel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "doc/debian/changelog: its first entry is not version ${PROJECT_VERSION}")
endif()
set(KESTREL_CHANGELOG ${PROJECT_SOURCE_DIR}/doc/debian/changelog)
if(KESTREL_GZIP)
  set(KESTREL_CHANGELOG ${PROJECT_BINARY_DIR}/doc/gz/changelog.gz)
  add_custom_command(
    OUTPUT ${KESTREL_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${KESTREL_GZIP} -DIN=${PROJECT_SOURCE_DIR}/doc/debian/changelog
            -DOUT=${KESTREL_CHANGELOG} -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/debian/changelog ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake)
  add_custom_target(kestrel_changelog ALL DEPENDS ${KESTREL_CHANGELOG})
endif()

# --- Installation -----------------------------------------------------------

install(TARGETS ${KESTREL_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(page IN LISTS KESTREL_INSTALLED_PAGES)
  string(REGEX MATCH "\\.([0-9])(\\.gz)?$" section_suffix ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${CMAKE_MATCH_1})
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright ${KESTREL_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The program that paktool runs for its PPD commands (programs/paktool/ppd_program.cpp).
if(TARGET paktool-ppd)
  install(TARGETS paktool-ppd RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kestrel)
endif()

# Bash completion, loaded by bash-completion on first use of each command:
# one script serves the three inspectors, one paktool.
set(KESTREL_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
foreach(profile IN LISTS KESTREL_PROFILES)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/completion/kestrel.bash DESTINATION ${KESTREL_COMPLETION_DIR}
          RENAME ${profile})
endforeach()
if(TARGET paktool)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/completion/paktool.bash DESTINATION ${KESTREL_COMPLETION_DIR}
          RENAME paktool)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/paktool-json.md ${PROJECT_SOURCE_DIR}/doc/paktool-html.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# --- Tests ------------------------------------------------------------------

if(KESTREL_BUILD_TESTS)
  # Each page states what its program's --version line says.
  # (Lists are passed joined with "|": a ";" would split the argument.)
  set(version_args "")
  foreach(profile IN LISTS KESTREL_INSTALLED_PROGRAMS)
    list(APPEND version_args "$<TARGET_FILE:${profile}>" "${PROJECT_BINARY_DIR}/doc/${profile}.1")
  endforeach()
  list(JOIN version_args "|" version_args)
  find_program(KESTREL_GROFF groff)
  add_test(NAME kestrel_man_pages
           COMMAND ${CMAKE_COMMAND} "-DPAIRS=${version_args}" "-DGROFF=${KESTREL_GROFF}"
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_pages.cmake)

  # An install into a fresh prefix, and the installed programs run.
  set(expected
      "kestrel=kestrel 0.2 (signature \"IBM DDPAK V1.2\", 152-byte DESPPD)"
      "plover=plover 0.2 (signature \"IBM DDPAK V1.0\", 150-byte DESPPD)"
      "bittern=bittern 0.2 (signature \"IBM DDPAK V1.0\", 144-byte DESPPD)")
  set(completions kestrel plover bittern)
  set(ppd_check "")
  if(TARGET paktool)
    list(APPEND expected "paktool=paktool ${PROJECT_VERSION}")
    list(APPEND completions paktool)
    # The installed paktool finds its PPD program: compile makes the sample.
    set(ppds ${PROJECT_SOURCE_DIR}/examples/fieldfare-lx4200.ppd ${PROJECT_SOURCE_DIR}/examples/fieldfare-cx5600.ppd
             ${PROJECT_SOURCE_DIR}/examples/fieldfare-lx2100.ppd)
    list(JOIN ppds "|" ppds)
    set(ppd_check "-DPPD_PROGRAM=${CMAKE_INSTALL_LIBEXECDIR}/kestrel/paktool-ppd" "-DPPDS=${ppds}"
                  "-DSAMPLE=${PROJECT_SOURCE_DIR}/examples/sample.pak")
  endif()
  list(JOIN expected "|" expected)
  list(JOIN completions "|" completions)
  add_test(NAME kestrel_install
           COMMAND ${CMAKE_COMMAND} "-DBUILD_DIR=${PROJECT_BINARY_DIR}" "-DCONFIG=$<CONFIG>"
                   "-DPREFIX=${PROJECT_BINARY_DIR}/install-test" "-DEXPECTED=${expected}"
                   "-DBINDIR=${CMAKE_INSTALL_BINDIR}" "-DMANDIR=${CMAKE_INSTALL_MANDIR}"
                   "-DCOMPLETIONDIR=${KESTREL_COMPLETION_DIR}" "-DCOMPLETIONS=${completions}" ${ppd_check}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_install.cmake)

  # The completions complete what the programs take.
  find_program(KESTREL_BASH bash)
  if(KESTREL_BASH)
    add_test(NAME bash_completions
             COMMAND ${KESTREL_BASH} ${PROJECT_SOURCE_DIR}/doc/completion/check_completion.sh
                     ${PROJECT_SOURCE_DIR}/doc/completion $<TARGET_FILE_DIR:kestrel>
                     ${PROJECT_SOURCE_DIR}/examples/sample.pak)
    # ... and as typed: TAB in a bash in a tmux pane.
    find_program(KESTREL_TMUX tmux)
    if(KESTREL_TMUX AND TARGET paktool)
      add_test(NAME bash_completion_typed
               COMMAND ${KESTREL_BASH} ${PROJECT_SOURCE_DIR}/doc/completion/check_typed_completion.sh
                       ${PROJECT_SOURCE_DIR}/doc/completion $<TARGET_FILE_DIR:paktool>
                       ${PROJECT_SOURCE_DIR}/examples/sample.pak)
    endif()
  endif()

  # The README's excerpts are what the programs write today.
  find_program(KESTREL_BASH bash)
  if(KESTREL_BASH)
    add_test(NAME readme_excerpts
             COMMAND ${KESTREL_BASH} ${PROJECT_SOURCE_DIR}/doc/update-readme-excerpts.sh --check
                     --bin-dir $<TARGET_FILE_DIR:kestrel>)
  endif()
endif()

# --- Debian package ---------------------------------------------------------

if(PROJECT_IS_TOP_LEVEL)
  set(CPACK_PACKAGE_NAME kestrel)
  set(CPACK_PACKAGE_VENDOR "The kestrel developers")
  set(CPACK_PACKAGE_CONTACT "The kestrel developers <kestrel@example.org>" CACHE STRING
      "Maintainer named in the Debian package")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "inspector for the device PAK files of a PostScript printer driver")
  set(CPACK_PACKAGE_DESCRIPTION
      "kestrel, plover and bittern list the printers of a driver's PAK file and\nshow one printer's device data as a structural view, a readable report,\na PPD listing or a byte dump. Each program reads one driver generation.")
  set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The dependencies are written out rather than looked up: the lookup runs
  # only where dpkg-dev (and the file program it needs) is installed, so the
  # same package would declare none elsewhere. These are what the lookup
  # gives on Debian 12 for the programs built here.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
  if(TARGET paktool)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libcups2 (>= 2.3) | libcups2t64")
    string(APPEND CPACK_PACKAGE_DESCRIPTION
           "\npaktool checks, inspects, extracts, compiles and edits PAK files of every\ngeneration.")
  endif()
  set(CPACK_SOURCE_GENERATOR TGZ)
  set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")
  include(CPack)
endif()
