# SPDX-License-Identifier: MIT
# Packs the Windows release: cmake -DPROGRAM=zantil.exe -DSOURCE=<source tree>
# -DVERSION=<version> -DFOLDER=<folder name> -DZIP=<zip> -P WindowsZip.cmake.
# The texts get the version for @VERSION@, their title's underline as long as
# the title, and CR LF line ends; every entry gets the time of
# SOURCE_DATE_EPOCH (the files' own times where it is unset) and a fixed mode.
set(stage ${FOLDER})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
file(COPY_FILE ${PROGRAM} ${stage}/zantil.exe)
foreach(text "windows/README.txt;README.txt" "LICENSE;LICENSE.txt")
  list(GET text 0 from)
  list(GET text 1 to)
  file(READ ${SOURCE}/${from} content)
  string(CONFIGURE "${content}" content @ONLY)
  string(REPLACE "\r\n" "\n" content "${content}")
  # A title's underline as long as the title, whatever the version's length.
  if(content MATCHES "^([^\n]*)\n=+\n")
    string(LENGTH "${CMAKE_MATCH_1}" width)
    string(REPEAT "=" ${width} rule)
    string(REGEX REPLACE "^([^\n]*)\n=+\n" "\\1\n${rule}\n" content "${content}")
  endif()
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${stage}/${to} "${content}")
endforeach()
file(CHMOD ${stage}/zantil.exe PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD ${stage}/LICENSE.txt ${stage}/README.txt PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
     WORLD_READ)
file(REMOVE ${ZIP})
# With SOURCE_DATE_EPOCH set, cmake -E tar gives every entry that time, as
# its modification, access and creation time; the zip's DOS times are local
# times, so the zone is fixed.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip
          ${stage}/zantil.exe ${stage}/LICENSE.txt ${stage}/README.txt
  COMMAND_ERROR_IS_FATAL ANY)
