# SPDX-License-Identifier: MIT
# The Windows package: a zip of zantil.exe, the README and the licence, the
# texts with CR LF line ends.
foreach(text README.md LICENSE)
  get_filename_component(name ${text} NAME_WE)
  set(converted ${CMAKE_CURRENT_BINARY_DIR}/${name}.txt)
  add_custom_command(OUTPUT ${converted}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${text} -DOUT=${converted}
            -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS ${text} cmake/crlf.cmake
    COMMENT "Writing ${name}.txt with CR LF line ends")
  list(APPEND texts ${converted})
endforeach()
add_custom_target(zantil_texts ALL DEPENDS ${texts})
install(TARGETS zantil RUNTIME DESTINATION .)
install(FILES ${texts} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zantil)
set(CPACK_PACKAGE_FILE_NAME zantil-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
