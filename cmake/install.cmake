# Installation (cmake --install) and the Debian package (cpack -G DEB):
# the programs into bin/, the register definition files into
# share/vorn/include/, their manual pages (compressed) into
# share/man/man1/, the README, the example programs, the copyright file and
# the changelog into share/doc/vorn/.
include(GNUInstallDirs)

# VORN_PROGRAMS: the programs the top-level build made from its list of back
# ends (and any program added to it there). A program's page is
# man/<program>.1 where there is one, else the page that documents the
# assemblers, man/vorn.1.

install(TARGETS ${VORN_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The register definition files that INCL finds without -i (the programs look
# for them at this place relative to their own folder).
if(VORN_INCLUDE_FILES)
  list(TRANSFORM VORN_INCLUDE_FILES PREPEND ${PROJECT_SOURCE_DIR}/include/ OUTPUT_VARIABLE vorn_inc)
  install(FILES ${vorn_inc} DESTINATION ${VORN_INCLUDE_INSTALL_DIR})
endif()

# Compresses a file into the build folder as Debian wants it (gzip -9n:
# best compression, no name or time stamp) and leaves the path in out_var.
find_program(VORN_GZIP gzip REQUIRED)
function(vorn_gzip source name out_var)
  set(out ${PROJECT_BINARY_DIR}/packaging/${name})
  add_custom_command(OUTPUT ${out}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${out}
    COMMAND ${VORN_GZIP} -9nf ${out}
    DEPENDS ${source} VERBATIM)
  set(${out_var} ${out}.gz PARENT_SCOPE)
endfunction()

set(vorn_doc_files)
foreach(prog ${VORN_PROGRAMS})
  set(page ${PROJECT_SOURCE_DIR}/man/${prog}.1)
  if(NOT EXISTS ${page})
    set(page ${PROJECT_SOURCE_DIR}/man/vorn.1)
  endif()
  vorn_gzip(${page} ${prog}.1 gz)
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND vorn_doc_files ${gz})
endforeach()

# A native package's changelog is changelog.gz.
vorn_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog changelog gz)
install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})
list(APPEND vorn_doc_files ${gz})
add_custom_target(vorn_docs ALL DEPENDS ${vorn_doc_files})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cross-assemblers and a linker for the 8051, Z80, 8048 and 8085")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The same name and address as the trailer lines of packaging/changelog.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "vorn developers <vorn@vorn.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Lines of at most 80 characters, as Debian wants them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "vorn51 (Intel 8051), vornz80 (Zilog Z80), vorn48 (Intel 8048) and vorn85"
  "(Intel 8085) translate one assembly source file into Intel HEX, a binary"
  "image or a relocatable object module (OMF-80), with an optional paged"
  "listing and symbol table. They share one source language with expressions,"
  "conditional assembly, include files and macros. vornlink links their"
  "relocatable modules into one program (Intel HEX or a binary image).")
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
