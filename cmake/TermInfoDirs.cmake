# SPDX-License-Identifier: MIT
# Where the terminfo library of each system looks for compiled entries, as
# its ncurses was built: the colon-separated list of directories that it
# searches after TERMINFO, HOME and TERMINFO_DIRS, and its default directory,
# which an empty element of TERMINFO_DIRS names. Included by the POSIX
# platform layer, and by its test in script mode.

# The kind of system whose list the build takes, from CMake's name of the
# system being built for (CMAKE_SYSTEM_NAME) and from what its root holds:
#   debian      Debian and its derivatives with /lib/terminfo (Debian 12);
#   debian-usr  Debian and its derivatives without it (Debian 13 and later);
#   linux       any other Linux distribution;
#   freebsd, macos, netbsd, openbsd;
#   ncurses     any other system: ncurses' own default.
# `root` is the root of the system built for, empty for this machine's.
function(zantil_terminfo_system root system_name out)
  if(system_name STREQUAL "Linux")
    if(NOT EXISTS "${root}/etc/debian_version")
      set(kind linux)
    elseif(EXISTS "${root}/lib/terminfo")
      set(kind debian)
    else()
      set(kind debian-usr)
    endif()
  elseif(system_name STREQUAL "FreeBSD")
    set(kind freebsd)
  elseif(system_name STREQUAL "Darwin")
    set(kind macos)
  elseif(system_name STREQUAL "NetBSD")
    set(kind netbsd)
  elseif(system_name STREQUAL "OpenBSD")
    set(kind openbsd)
  else()
    set(kind ncurses)
  endif()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

# The directories and the default directory of a kind of system.
function(zantil_terminfo_places kind out_dirs out_default)
  if(kind STREQUAL "debian")
    # Debian's ncurses, configured with these, searches them in this order.
    set(dirs "/etc/terminfo:/lib/terminfo:/usr/share/terminfo")
    set(default "/etc/terminfo")
  elseif(kind STREQUAL "debian-usr")
    # The same ncurses, where the entries of /lib/terminfo moved to
    # /usr/share/terminfo: that is looked at before the directory that is
    # gone, which stays last for an entry that a local package puts there.
    set(dirs "/etc/terminfo:/usr/share/terminfo:/lib/terminfo")
    set(default "/etc/terminfo")
  elseif(kind STREQUAL "linux")
    # ncurses' own default is /usr/share/terminfo alone; distributions such
    # as Fedora search /etc/terminfo before it, for the entries of the
    # system's administrator.
    set(dirs "/etc/terminfo:/usr/share/terminfo")
    set(default "/usr/share/terminfo")
  elseif(kind STREQUAL "freebsd")
    # ncurses in FreeBSD's base system; its ports install entries under
    # /usr/local/share/terminfo.
    set(dirs "/usr/share/terminfo:/usr/local/share/terminfo:/usr/local/share/site-terminfo")
    set(default "/usr/share/terminfo")
  elseif(kind STREQUAL "macos")
    set(dirs "/usr/share/terminfo")
    set(default "/usr/share/terminfo")
  elseif(kind STREQUAL "netbsd")
    # NetBSD's own terminfo keeps its database in one hashed file, which is
    # no directory of entries; ncurses of pkgsrc keeps them here.
    set(dirs "/usr/pkg/share/terminfo")
    set(default "/usr/pkg/share/terminfo")
  elseif(kind STREQUAL "openbsd")
    # OpenBSD's ncurses in the base system keeps its database in one hashed
    # file, which is no directory of entries; ncurses of the ports keeps
    # them under /usr/local.
    set(dirs "/usr/local/share/terminfo")
    set(default "/usr/local/share/terminfo")
  elseif(kind STREQUAL "ncurses")
    set(dirs "/usr/share/terminfo")
    set(default "/usr/share/terminfo")
  else()
    message(FATAL_ERROR "no terminfo directories are known for a system of kind '${kind}'")
  endif()
  set(${out_dirs} "${dirs}" PARENT_SCOPE)
  set(${out_default} "${default}" PARENT_SCOPE)
endfunction()
