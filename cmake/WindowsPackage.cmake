# SPDX-License-Identifier: MIT
# The Windows release: zantil.exe with its icon, application manifest and
# version resource, and build-windows/zantil-<version>-win64.zip, one folder
# of that name holding the program, LICENSE.txt and README.txt. Builds of the
# same tree give the same bytes: the program has no time stamp, and the
# zip's entries carry the time of SOURCE_DATE_EPOCH (which make takes from
# debian/changelog), fixed modes and a fixed order.
enable_language(RC)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ZANTIL_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set(ZANTIL_ICON ${PROJECT_SOURCE_DIR}/desktop/icons/zantil.ico)
set(ZANTIL_MANIFEST ${PROJECT_SOURCE_DIR}/windows/zantil.manifest)
configure_file(windows/zantil.rc.in zantil.rc @ONLY)
target_sources(zantil PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/zantil.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/zantil.rc PROPERTIES
                            OBJECT_DEPENDS "${ZANTIL_ICON};${ZANTIL_MANIFEST}")
target_link_options(zantil PRIVATE -Wl,--no-insert-timestamp
                    $<$<NOT:$<CONFIG:Debug,RelWithDebInfo>>:-s>)

set(folder zantil-${PROJECT_VERSION}-win64)
set(zip ${CMAKE_CURRENT_BINARY_DIR}/${folder}.zip)
add_custom_command(OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:zantil> -DSOURCE=${PROJECT_SOURCE_DIR}
          -DVERSION=${PROJECT_VERSION} -DFOLDER=${folder} -DZIP=${zip}
          -P ${PROJECT_SOURCE_DIR}/cmake/WindowsZip.cmake
  DEPENDS zantil windows/README.txt LICENSE cmake/WindowsZip.cmake
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  COMMENT "Packing ${folder}.zip")
add_custom_target(zantil_zip DEPENDS ${zip})
