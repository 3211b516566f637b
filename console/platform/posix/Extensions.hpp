// SPDX-License-Identifier: MIT
#pragma once

// What the POSIX layer uses beyond POSIX.1-2008 with its XSI option, which is
// all that its files are compiled with, in one place, with the systems that
// have it.
//
// FIONREAD (ioctl): the bytes waiting to be read. Linux, macOS, FreeBSD,
// NetBSD, OpenBSD, illumos and Solaris (the last two in <sys/filio.h>,
// which <sys/ioctl.h> includes there).
#include <sys/ioctl.h>
#if defined(__sun) && !defined(FIONREAD)
#include <sys/filio.h>
#endif
//
// SIGEMT, the emulator trap, whose default action ends the process: FreeBSD,
// NetBSD, OpenBSD, macOS, illumos and Solaris (and Linux on MIPS, SPARC and
// Alpha, where it is declared as POSIX's). The BSDs and macOS declare it
// only beyond POSIX (__BSD_VISIBLE, _NETBSD_SOURCE, _DARWIN_C_SOURCE); it is
// 7 on each of them.
#include <csignal>
#if !defined(SIGEMT) &&                                                                            \
    (defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__) || defined(__APPLE__))
#define SIGEMT 7
#endif
//
// TIOCGWINSZ (ioctl) and SIGWINCH: the terminal's window size and the signal
// of its change. All of the systems above, in <sys/ioctl.h> and <signal.h>;
// the BSDs and macOS declare SIGWINCH only beyond POSIX, as SIGEMT, and it
// is 28 on each of them.
#if !defined(SIGWINCH) &&                                                                          \
    (defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__) || defined(__APPLE__))
#define SIGWINCH 28
#endif
