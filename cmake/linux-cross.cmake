# SPDX-License-Identifier: MIT
# Cross-builds for Linux on another of Debian's architectures, ZANTIL_ARCH
# (i386, armhf, arm64, s390x, ...), with Debian's cross compiler for it
# (g++-<GNU type>). What that compiler does not bring, libtinfo and its
# header, and the libraries that the programs load at run time, come from
# ZANTIL_SYSROOT: that architecture's Debian packages unpacked
# (tools/make-sysroot). Each program built names the sysroot's dynamic loader
# and libraries, so that it runs from the build tree as it is, and so does any
# program that a test starts: natively where this machine runs the
# architecture's programs (i386 on amd64), otherwise under qemu-user, which
# binfmt_misc starts for every program of the architecture.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake -DZANTIL_ARCH=arm64 -DZANTIL_SYSROOT=DIR
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZANTIL_ARCH ZANTIL_SYSROOT)
if(NOT ZANTIL_ARCH OR NOT IS_DIRECTORY "${ZANTIL_SYSROOT}")
  message(FATAL_ERROR "linux-cross.cmake needs ZANTIL_ARCH, a Debian architecture, and "
                      "ZANTIL_SYSROOT, its libraries unpacked (tools/make-sysroot ARCH DIR)")
endif()

function(zantil_architecture variable result)
  execute_process(COMMAND dpkg-architecture -a${ZANTIL_ARCH} -q${variable}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE failed)
  if(failed OR NOT value)
    message(FATAL_ERROR "dpkg-architecture knows no architecture ${ZANTIL_ARCH}")
  endif()
  set(${result} ${value} PARENT_SCOPE)
endfunction()
zantil_architecture(DEB_HOST_GNU_TYPE gnu_type)
zantil_architecture(DEB_HOST_GNU_CPU gnu_cpu)
zantil_architecture(DEB_HOST_MULTIARCH multiarch)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${gnu_cpu})
set(CMAKE_LIBRARY_ARCHITECTURE ${multiarch})
set(CMAKE_C_COMPILER ${gnu_type}-gcc)
set(CMAKE_CXX_COMPILER ${gnu_type}-g++)
# The compiler's own C library first, then the sysroot's other libraries.
set(CMAKE_FIND_ROOT_PATH /usr/${gnu_type} ${ZANTIL_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

file(GLOB loader ${ZANTIL_SYSROOT}/lib/${multiarch}/ld*.so.[0-9])
if(NOT loader)
  message(FATAL_ERROR "${ZANTIL_SYSROOT} holds no dynamic loader for ${ZANTIL_ARCH}")
endif()
# DT_RPATH, not DT_RUNPATH: it holds for the libraries' own libraries too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--dynamic-linker=${loader} -Wl,--disable-new-dtags \
-Wl,-rpath=${ZANTIL_SYSROOT}/lib/${multiarch}:${ZANTIL_SYSROOT}/usr/lib/${multiarch}")

# i386 runs here as it is; any other architecture under qemu-user.
if(CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL "x86_64" AND gnu_cpu MATCHES "^i[3-6]86$")
  unset(CMAKE_CROSSCOMPILING_EMULATOR)
else()
  string(REGEX REPLACE "^i[3-6]86$" "i386" qemu_cpu ${gnu_cpu})
  string(REPLACE "powerpc64le" "ppc64le" qemu_cpu ${qemu_cpu})
  find_program(ZANTIL_QEMU qemu-${qemu_cpu} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZANTIL_QEMU})
endif()
