# SPDX-License-Identifier: MIT
# The install and the Debian package: the program, its manual page, its
# copyright and changelog, and its menu entry with its icons and metainfo.
include(GNUInstallDirs)
# The same directories whatever the umask of the one who installs or packages.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(ZANTIL_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
    "Where the program is installed, under the prefix (Debian keeps games in games)")
find_program(GZIP gzip REQUIRED)
set(manual ${CMAKE_CURRENT_BINARY_DIR}/zantil.6.gz)
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${manual}
  COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/man/zantil.6 > ${manual}
  DEPENDS man/zantil.6
  COMMENT "Compressing the manual page")
add_custom_command(OUTPUT ${changelog}
  COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/debian/changelog > ${changelog}
  DEPENDS debian/changelog
  COMMENT "Compressing the changelog")
add_custom_target(zantil_docs ALL DEPENDS ${manual} ${changelog})
# The compiler's version notes are no part of the program.
add_custom_command(TARGET zantil POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:zantil>)
install(TARGETS zantil RUNTIME DESTINATION ${ZANTIL_INSTALL_BINDIR})
install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES desktop/zantil.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/org.zantil.zantil.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY desktop/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The Debian package; its description is the one in debian/control.
file(READ ${PROJECT_SOURCE_DIR}/debian/control control)
string(REGEX MATCH "\nDescription: ([^\n]*)\n(( [^\n]*\n?)*)" description "${control}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n \\.\n" "\n\n" long "${CMAKE_MATCH_2}")
string(REGEX REPLACE "(^|\n) " "\\1" long "${long}")
string(STRIP "${long}" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zantil)
set(CPACK_PACKAGE_CONTACT "zantil developers <maintainers@zantil.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
if(NOT ZANTIL_LINK STREQUAL "static")
  # A dynamically linked build records the libraries that it links: the C
  # library alone.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
