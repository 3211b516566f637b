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
// TIOCGWINSZ (ioctl) and SIGWINCH: the terminal's window size and the signal
// of its change. All of the systems above, in <sys/ioctl.h> and <signal.h>.
