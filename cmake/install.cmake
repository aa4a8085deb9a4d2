# Installation (cmake --install) and the Debian package (cpack -G DEB):
# the four programs into bin/, their manual pages into share/man/man1/, the
# README and the example programs into share/doc/vorn/.
include(GNUInstallDirs)

set(VORN_PROGRAMS vorn51 vornz80 vorn48 vorn85)

install(TARGETS ${VORN_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# One page documents all four programs; each program gets its own copy, so
# that "man vorn51" and the others find it.
foreach(prog ${VORN_PROGRAMS})
  install(FILES ${PROJECT_SOURCE_DIR}/man/vorn.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 RENAME ${prog}.1)
endforeach()

# The linker, with a page of its own.
install(TARGETS vornlink RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/vornlink.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/walkthrough.md)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/walkthrough.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/examples)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
          FILES_MATCHING PATTERN "*.asm")
endif()

# ---- Debian package ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "vorn developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-pass cross-assemblers for the 8051, Z80, 8048 and 8085")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "vorn developers <vorn@invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION
    "vorn51 (Intel 8051), vornz80 (Zilog Z80), vorn48 (Intel 8048) and vorn85 \
(Intel 8085) translate one assembly source file into Intel HEX, a binary \
image or a relocatable object module (OMF-80), with an optional paged \
listing and symbol table. They share one source language with expressions, \
conditional assembly and include files.")
# The C++ runtime the programs link: computed by dpkg-shlibdeps where the
# machine has it (package dpkg-dev), else the packages every Debian build
# of these programs needs.
find_program(VORN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VORN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
include(CPack)
