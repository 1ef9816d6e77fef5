# What an install and the Debian package hold beside the programs: the man
# pages, the sample board, the schedules, and the package's own papers.

# Every page in man/, so a program that brings its page needs no change
# here; installed compressed, as Debian wants them.
file(GLOB SUITE_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.[1-9])
set(SUITE_MAN_GZ)
foreach(page ${SUITE_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\." "" section ${name})
  set(gz ${CMAKE_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9n -c ${page} > ${gz}
    DEPENDS ${page} VERBATIM)
  list(APPEND SUITE_MAN_GZ ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's links point into docs/, so its pages travel with it.
file(GLOB SUITE_DOC_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md ${CMAKE_SOURCE_DIR}/docs/*.png)
install(FILES ${SUITE_DOC_PAGES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/board ${CMAKE_SOURCE_DIR}/examples/linkstat
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/examples/schedule/gtsuite-mail.service
              ${CMAKE_SOURCE_DIR}/examples/schedule/gtsuite-mail.timer
              ${CMAKE_SOURCE_DIR}/examples/schedule/board.env
              ${CMAKE_SOURCE_DIR}/examples/schedule/crontab
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/schedule)
# The nightly mail event is run by the units and cron from a fixed place.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/examples/schedule/gt-mailevent DESTINATION ${SUITE_TOOL_DIR})

# Bash completion, where bash-completion loads it by the command's name: one
# file, and a link to it under each other program's name.
set(SUITE_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/gtsuite.bash-completion
        DESTINATION ${SUITE_COMPLETION_DIR} RENAME linkstat)
foreach(name bagtrim logsave dskwarn onekey opnote tintbul uswap tgate zqpurge msglist agview
             gtcheck agmap)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SUITE_COMPLETION_DIR}/${name}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK linkstat \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link} -> linkstat\")")
endforeach()

# --- the Debian package (cpack -G DEB) -----------------------------------
set(CPACK_PACKAGE_NAME gtsuite)
set(CPACK_PACKAGE_VENDOR "gtsuite developers")
set(SUITE_MAINTAINER "gtsuite developers <gtsuite@example.org>" CACHE STRING
    "The Debian package's maintainer")
set(CPACK_PACKAGE_CONTACT "${SUITE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sysop's companion programs for a GT 1600 BBS host")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Ten console programs that a bulletin-board sysop runs beside the GT host\n"
    "software, from its batch files or by hand: the weekly mail connect report,\n"
    "the bag consolidation editor, log archives, disk space alarm, a one-key\n"
    "caller prompt, sysop notes, colour bulletins, the user file converter, a\n"
    "time gate for batch files and the report file purge of a collecting hub.\n"
    "They read and write the host's own files byte for byte, through drives\n"
    "mapped to Linux directories, so they can serve a host that runs under a\n"
    "DOS emulator.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://localhost/gtsuite")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
get_property(SUITE_PRIVATE_LIBRARY_DIRS GLOBAL PROPERTY SUITE_PRIVATE_LIBRARY_DIRS)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${SUITE_PRIVATE_LIBRARY_DIRS})
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "faketime, dosbox")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian wants a copyright file and a compressed changelog in the docs (the
# changelog of a package without a Debian revision is changelog.gz).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARGET agmap)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME gtsuite)
endif()
set(SUITE_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${SUITE_CHANGELOG}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${SUITE_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(suite_docs ALL DEPENDS ${SUITE_CHANGELOG} ${SUITE_MAN_GZ})
install(FILES ${SUITE_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
