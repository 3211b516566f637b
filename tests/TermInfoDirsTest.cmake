# SPDX-License-Identifier: MIT
# The terminfo directories chosen for each system (cmake/TermInfoDirs.cmake):
# each system's list and default directory, and the kind of system told from
# CMake's name for it and from a root made here with or without
# /etc/debian_version and /lib/terminfo. Run as
#   cmake -DZANTIL_SOURCE_DIR=... -DWORK=... -P TermInfoDirsTest.cmake
include(${ZANTIL_SOURCE_DIR}/cmake/TermInfoDirs.cmake)

function(expect what got wanted)
  if(NOT got STREQUAL wanted)
    message(SEND_ERROR "${what}: '${got}', not '${wanted}'")
  endif()
endfunction()

# Each kind: its directories, then its default directory.
set(places
  "debian|/etc/terminfo:/lib/terminfo:/usr/share/terminfo|/etc/terminfo"
  "debian-usr|/etc/terminfo:/usr/share/terminfo:/lib/terminfo|/etc/terminfo"
  "linux|/etc/terminfo:/usr/share/terminfo|/usr/share/terminfo"
  "freebsd|/usr/share/terminfo:/usr/local/share/terminfo:/usr/local/share/site-terminfo|/usr/share/terminfo"
  "macos|/usr/share/terminfo|/usr/share/terminfo"
  "netbsd|/usr/pkg/share/terminfo|/usr/pkg/share/terminfo"
  "openbsd|/usr/local/share/terminfo|/usr/local/share/terminfo"
  "ncurses|/usr/share/terminfo|/usr/share/terminfo")
foreach(place IN LISTS places)
  string(REPLACE "|" ";" fields "${place}")
  list(GET fields 0 kind)
  list(GET fields 1 dirs)
  list(GET fields 2 default)
  zantil_terminfo_places(${kind} got_dirs got_default)
  expect("the directories of ${kind}" "${got_dirs}" "${dirs}")
  expect("the default directory of ${kind}" "${got_default}" "${default}")
endforeach()

# Roots: none of Debian's, Debian 12's, Debian 13's.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/other/etc" "${WORK}/debian12/lib/terminfo"
     "${WORK}/debian13/usr/share/terminfo")
file(WRITE "${WORK}/debian12/etc/debian_version" "12.9\n")
file(WRITE "${WORK}/debian13/etc/debian_version" "13.2\n")
# The system's name, the root, and the kind.
set(systems
  "Linux|other|linux"
  "Linux|debian12|debian"
  "Linux|debian13|debian-usr"
  "FreeBSD|other|freebsd"
  "Darwin|other|macos"
  "NetBSD|other|netbsd"
  "OpenBSD|other|openbsd"
  "SunOS|other|ncurses"
  "FreeBSD|debian12|freebsd")
foreach(system IN LISTS systems)
  string(REPLACE "|" ";" fields "${system}")
  list(GET fields 0 name)
  list(GET fields 1 root)
  list(GET fields 2 kind)
  zantil_terminfo_system("${WORK}/${root}" ${name} got)
  expect("${name} with the root ${root}" "${got}" "${kind}")
endforeach()
file(REMOVE_RECURSE "${WORK}")
