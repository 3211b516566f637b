# SPDX-License-Identifier: MIT
# The whole set-up: `make run` plays a game, `make test` builds and runs every test.

SHELL    := /bin/bash
.SHELLFLAGS := -o pipefail -c

BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
# CI treats every compiler warning as an error.
WERROR   := $(if $(CI),ON,OFF)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DZANTIL_WERROR=$(WERROR)

.PHONY: all build build-tests run test test-select bench install package sanitize fuzz lint clean windows \
        test-windows package-windows test-cross package-cross

all: build

# What each target needs from Debian's archive, installed where it is
# missing: packages-X installs the groups of tools/packages that target X needs.
PACKAGE_GROUPS := run test windows test-windows package checks analysis bench cross package-cross
.PHONY: $(addprefix packages-,$(PACKAGE_GROUPS))
packages-run:          ; @tools/install-packages run
packages-test:         ; @tools/install-packages run test
packages-windows:      ; @tools/install-packages run windows
packages-test-windows: ; @tools/install-packages run test windows test-windows
packages-package:      ; @tools/install-packages run package
packages-checks:       ; @tools/install-packages run test package checks
packages-analysis:     ; @tools/install-packages run test analysis
packages-bench:        ; @tools/install-packages run bench
packages-cross:        ; @tools/install-packages run test cross cross-$(ARCH)
packages-package-cross: ; @tools/install-packages run package package-cross cross-$(ARCH)

# A tree counts as configured only once cmake succeeded in it: the stamps
# `configured` (the program) and `configured-tests` (the tests too) are
# written after success, and a failure removes both, so that the next make
# configures again. $(call configure,tree,flags,stamps)
configure = mkdir -p $(1) && rm -f $(1)/configured $(1)/configured-tests && \
  { cmake -S . -B $(1) $(2) >$(1)/configure.log 2>&1 || { cat $(1)/configure.log; exit 1; }; } && \
  touch $(3)

# The build says what it builds, and nothing when all is built; the
# configuration's report is kept in the build tree and shown when it fails.
# VERBOSE=1 shows everything: every command of the build, every test's output.
QUIET := $(if $(VERBOSE),,-- --no-print-directory | \
           { grep -v -e ' Built target ' -e '^Consolidate compiler' || true; })

# A passing run of the tests reports what ran (a line for each test program's
# label, with its count and time), how many passed and how long it took; each
# test that fails keeps its line and its output, and the tests that did not
# run (skipped: GoogleTest's GTEST_SKIP) are listed by name at the end.
TEST_REPORT := $(if $(VERBOSE),--verbose,2>&1 | { grep -Ev -e '^ *Start +[0-9]+: ' \
                 -e '^ *[0-9]+/[0-9]+ Test +\#[0-9]+: .*( Passed|\*\*\*Skipped) +[0-9.]+ sec$$' \
                 -e '^(Internal ctest changing into directory:|Test project) ' || true; })

# The game needs no GoogleTest: its tree is configured without the tests
# until make test asks for them.
$(BUILD)/configured: | packages-run
	@$(call configure,$(BUILD),$(CMAKE_FLAGS) -DZANTIL_TESTS=OFF,$@)
$(BUILD)/configured-tests: | packages-test
	@$(call configure,$(BUILD),$(CMAKE_FLAGS) -DZANTIL_TESTS=ON,$@ $(BUILD)/configured)

build: packages-run $(BUILD)/configured
	@cmake --build $(BUILD) -j $(JOBS) $(QUIET)

build-tests: packages-test $(BUILD)/configured-tests
	@cmake --build $(BUILD) -j $(JOBS) $(QUIET)

# The game's status is its own: make reports none (build/zantil; echo $$? shows it).
run: packages-run $(BUILD)/configured
	@cmake --build $(BUILD) --target zantil -j $(JOBS) $(QUIET)
	@./$(BUILD)/zantil || true

test: build-tests
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --label-exclude wine $(TEST_REPORT)

# The suite again with the POSIX layer's wait on select(2), as macOS builds
# it, and with glibc's checks of -D_FORTIFY_SOURCE=2 (the build optimises, as
# they need), which catch a descriptor outside an fd_set, -1 too, in FD_SET.
test-select:
	@$(MAKE) --no-print-directory test BUILD=$(BUILD)-select \
	  CMAKE_FLAGS="$(CMAKE_FLAGS) -DZANTIL_WAIT=select -DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2"

# The whole suite on another of Debian's architectures, cross-built with
# Debian's cross compiler: make test-cross ARCH=armhf (i386, armhf, arm64,
# s390x; tools/packages has a group for each), in build-ARCH. The libraries
# are that architecture's Debian packages, unpacked into build-ARCH/sysroot
# (tools/make-sysroot) once; the programs run natively where this machine
# runs them (i386 on amd64), otherwise under qemu-user, through binfmt_misc
# for the programs that the tests start (tools/enable-binfmt). TIME_BITS=64
# builds with a 64-bit time_t and file offsets where the C library's are
# 32-bit (i386, armhf), in build-ARCH-time64. Each test skipped is named
# with its reason.
CROSS_ARCHS := i386 armhf arm64 s390x
ifneq ($(filter test-cross package-cross,$(MAKECMDGOALS)),)
  ifeq ($(ARCH),)
    $(error make $(filter test-cross package-cross,$(MAKECMDGOALS)) needs ARCH, a Debian architecture: $(CROSS_ARCHS))
  endif
endif
TIME_BITS ?=
CROSS_BUILD := $(BUILD)-$(ARCH)$(if $(TIME_BITS),-time$(TIME_BITS))
CROSS_FLAGS := -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake -DZANTIL_ARCH=$(ARCH) \
  -DZANTIL_SYSROOT=$(CURDIR)/$(CROSS_BUILD)/sysroot -DCMAKE_BUILD_TYPE=Release \
  -DZANTIL_WERROR=$(WERROR) -DZANTIL_TESTS=ON \
  $(if $(TIME_BITS),-DCMAKE_CXX_FLAGS="-D_TIME_BITS=$(TIME_BITS) -D_FILE_OFFSET_BITS=64")
# The reason that each skipped test gave, from the log of the last run.
SKIP_REASONS = awk '/^[0-9]+\/[0-9]+ Testing: / { test = $$3 } \
  /: Skipped$$/ { reason = 1; next } /^\[  SKIPPED \] / { reason = 0 } \
  reason && NF { print "skipped: " test ": " $$0; skipped++ } \
  END { print (skipped + 0) " skipped" }' $(1)/Testing/Temporary/LastTest.log
$(CROSS_BUILD)/sysroot/complete:
	@echo "Unpacking the $(ARCH) libraries into $(CROSS_BUILD)/sysroot"
	@tools/make-sysroot $(ARCH) $(CROSS_BUILD)/sysroot
$(CROSS_BUILD)/configured-tests: | packages-cross $(CROSS_BUILD)/sysroot/complete
	@$(call configure,$(CROSS_BUILD),$(CROSS_FLAGS),$@)
test-cross: packages-cross $(CROSS_BUILD)/sysroot/complete $(CROSS_BUILD)/configured-tests
	@cmake --build $(CROSS_BUILD) -j $(JOBS) $(QUIET)
	@tools/enable-binfmt $(CROSS_BUILD)/zantil
	@status=0; ctest --test-dir $(CROSS_BUILD) --output-on-failure -j $(JOBS) --label-exclude wine \
	  $(TEST_REPORT) || status=1; $(call SKIP_REASONS,$(CROSS_BUILD)); exit $$status

# The Debian package for ARCH, cross-built as Debian builds it
# (dpkg-buildpackage -a ARCH -Pcross,nocheck) from a copy of the tree, in
# build-ARCH/package. The build dependencies are checked: with the profiles
# cross and nocheck, debian/control asks for debhelper and cmake alone, which
# run on this machine. The sysroot stands in for the architecture's C library,
# which is not installed here: dpkg-shlibdeps finds libc.so.6 through
# LD_LIBRARY_PATH, and its symbols in the sysroot's DEBIAN/symbols.
package-cross: packages-package-cross $(CROSS_BUILD)/sysroot/complete
	@rm -rf $(CROSS_BUILD)/package && mkdir -p $(CROSS_BUILD)/package/source
	@git ls-files -z | xargs -0 cp --parents -t $(CROSS_BUILD)/package/source
	@sysroot=$(CURDIR)/$(CROSS_BUILD)/sysroot; \
	  multiarch=$$(dpkg-architecture -a$(ARCH) -qDEB_HOST_MULTIARCH 2>/dev/null); \
	  gnu_type=$$(dpkg-architecture -a$(ARCH) -qDEB_HOST_GNU_TYPE 2>/dev/null); \
	  cd $(CROSS_BUILD)/package/source && \
	  CC=$$gnu_type-gcc CXX=$$gnu_type-g++ DEB_BUILD_OPTIONS=nocheck \
	  LD_LIBRARY_PATH=$$sysroot/lib/$$multiarch \
	  dpkg-buildpackage -a $(ARCH) -Pcross,nocheck -b -us -uc -j$(JOBS) >../build.log 2>&1 || \
	  { tail -40 ../build.log; echo "dpkg-buildpackage -a $(ARCH) failed: $(CROSS_BUILD)/package/build.log" >&2; exit 1; }
	@ls $(CROSS_BUILD)/package/*.deb

# Cost of one game against minimal C programs that write the same bytes, and
# beside the same game written with ncurses, GNU readline and iostream
# (bench/peers: libncurses-dev and libreadline-dev), for each way of linking
# the program, the floors and the peers linked the same way.
BENCH_LINKS := runtime static shared
bench: packages-bench
	@status=0; for link in $(BENCH_LINKS); do \
	  cmake -S . -B $(BUILD)-bench-$$link --log-level=WARNING -DCMAKE_BUILD_TYPE=Release \
	    -DZANTIL_TESTS=OFF -DZANTIL_LINK=$$link && \
	  cmake --build $(BUILD)-bench-$$link --target zantil -j $(JOBS) -- --no-print-directory >/dev/null && \
	  echo "linked: $$link" && python3 bench/bench.py --link $$link $(BUILD)-bench-$$link/zantil || status=1; \
	  echo; \
	done; exit $$status

# PREFIX and DESTDIR as usual: make install PREFIX=/usr DESTDIR=/tmp/stage
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX) --strip

# The Debian package, in $(BUILD): the game in /usr/games, its manual page,
# copyright and changelog, its menu entry, icons and metainfo, built in a tree
# of its own with the build flags of debian/rules, as dpkg-buildpackage builds
# it from debian/ (CPPFLAGS go with CXXFLAGS, as debhelper passes them), each
# time, so that a tree configured before takes the flags of now. It is packed
# as debhelper packs it: installed into a tree and stripped, its control file
# made by dpkg-gencontrol from debian/control with the libraries that
# dpkg-shlibdeps finds, its lintian overrides as dh_lintian installs them,
# its checksums, and dpkg-deb. Its times are those of
# debian/changelog's last entry, and the modes of its parts are the same
# under any umask.
PACKAGE_BUILD := $(BUILD)-package
PACKAGE_ROOT := $(PACKAGE_BUILD)/root
DEB_FLAGS := $(shell sed -n 's/^export \(DEB_[A-Z_]*\) *= *\(.*\)/\1="\2"/p' debian/rules)
export SOURCE_DATE_EPOCH ?= $(shell date -d "$$(sed -n 's/^ -- .*>  //p' debian/changelog | head -n 1)" +%s)
package: packages-package
	@mkdir -p $(BUILD) $(PACKAGE_BUILD)
	@export $(DEB_FLAGS); cmake -S . -B $(PACKAGE_BUILD) \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  -DCMAKE_BUILD_TYPE=None -DZANTIL_WERROR=$(WERROR) \
	  -DZANTIL_TESTS=OFF -DZANTIL_INSTALL_BINDIR=games >$(PACKAGE_BUILD)/configure.log 2>&1 \
	  || { cat $(PACKAGE_BUILD)/configure.log; exit 1; }
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS) $(QUIET)
	@umask 022 && rm -rf $(PACKAGE_ROOT) && \
	  DESTDIR=$(abspath $(PACKAGE_ROOT)) cmake --install $(PACKAGE_BUILD) --prefix /usr --strip >/dev/null && \
	  install -D -m 0644 debian/zantil.lintian-overrides $(PACKAGE_ROOT)/usr/share/lintian/overrides/zantil && \
	  mkdir $(PACKAGE_ROOT)/DEBIAN && \
	  dpkg-shlibdeps -T$(PACKAGE_BUILD)/substvars $(PACKAGE_ROOT)/usr/games/zantil && \
	  dpkg-gencontrol -pzantil -P$(PACKAGE_ROOT) -T$(PACKAGE_BUILD)/substvars -f$(PACKAGE_BUILD)/files \
	    -Vmisc:Depends= && \
	  (cd $(PACKAGE_ROOT) && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | \
	    xargs -0 md5sum >DEBIAN/md5sums) && \
	  dpkg-deb --root-owner-group --build $(PACKAGE_ROOT) $(BUILD)

# The Windows program, cross-built with mingw-w64: build-windows/zantil.exe.
WINDOWS_BUILD := $(BUILD)-windows
WINE_ENV := WINEPREFIX=$(CURDIR)/$(WINDOWS_BUILD)/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
WINDOWS_FLAGS := -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
                 -DZANTIL_WERROR=$(WERROR)
# The program and its package need only mingw-w64; the tests need GoogleTest's sources.
$(WINDOWS_BUILD)/configured: | packages-windows
	@$(call configure,$(WINDOWS_BUILD),$(WINDOWS_FLAGS) -DZANTIL_TESTS=OFF,$@)
$(WINDOWS_BUILD)/configured-tests: | packages-test-windows
	@$(call configure,$(WINDOWS_BUILD),$(WINDOWS_FLAGS) -DZANTIL_TESTS=ON,$@ $(WINDOWS_BUILD)/configured)

windows: packages-windows $(WINDOWS_BUILD)/configured
	@cmake --build $(WINDOWS_BUILD) --target zantil -j $(JOBS) $(QUIET)

# The Windows unit tests under wine, then the Windows program end to end
# under wine, through pipes and in pseudo-terminals, driven from here. Wine
# runs in a prefix of its own in the build tree; its server starts once, with
# no standard streams, so that no test waits for it to let go of them.
test-windows: packages-test-windows $(WINDOWS_BUILD)/configured-tests build-tests
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) $(QUIET)
	@$(WINE_ENV) wineserver -p </dev/null >/dev/null 2>&1; \
	  $(WINE_ENV) wine cmd /c exit </dev/null >/dev/null 2>&1
	@status=0; \
	  $(WINE_ENV) ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS) || status=1; \
	  $(WINE_ENV) ZANTIL_WINDOWS_EXE=$(CURDIR)/$(WINDOWS_BUILD)/zantil.exe \
	    ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --label-regex wine || status=1; \
	  $(WINE_ENV) wineserver -k; exit $$status

# The Windows package: build-windows/zantil-<version>-win64.zip.
package-windows: packages-windows $(WINDOWS_BUILD)/configured
	@cmake --build $(WINDOWS_BUILD) --target zantil_zip -j $(JOBS) $(QUIET)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer;
# any report fails the run.
SANITIZE_BUILD := $(BUILD)-sanitize
SANITIZE_CXX   ?= $(shell command -v clang++ || echo c++)
sanitize: packages-analysis
	CXX=$(SANITIZE_CXX) cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTIL_WERROR=$(WERROR) -DZANTIL_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=abort_on_error=0:exitcode=99 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=99 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) --label-exclude wine

# Each fuzz target for FUZZ_SECONDS, from the seed corpus in fuzz/corpus;
# what it finds new goes to a working corpus in the build tree. Inputs are
# up to 4,096 bytes long; those of terminfo_entry a byte longer than the
# largest entry that is read.
FUZZ_BUILD   := $(BUILD)-fuzz
FUZZ_SECONDS ?= 30
FUZZ_TARGETS := number_reader line_editor key_decoder key_events terminfo_entry
fuzz: packages-analysis
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTIL_WERROR=$(WERROR) \
	  -DZANTIL_TESTS=OFF -DZANTIL_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$target && \
	  echo "fuzzing $$target for $(FUZZ_SECONDS) s" && \
	  length=$$([ $$target = terminfo_entry ] && echo 32769 || echo 4096) && \
	  $(FUZZ_BUILD)/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -max_len=$$length \
	    -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus/$$target fuzz/corpus/$$target \
	    2>$(FUZZ_BUILD)/$$target.log || { tail -40 $(FUZZ_BUILD)/$$target.log; exit 1; }; \
	  tail -1 $(FUZZ_BUILD)/$$target.log; \
	done

# Static analysis of the project's own code: clang-tidy with .clang-tidy, and cppcheck.
LINT_BUILD := $(BUILD)-lint
# The Windows files need the Windows headers; the Windows build checks them with -Werror.
LINT_SOURCES := $(filter-out tests/WindowsKeysTest.cpp tests/support/ConsoleModes.cpp \
                  tests/support/ConsoleRecords.cpp,$(wildcard console/*.cpp \
                console/input/*.cpp console/platform/posix/*.cpp game/*.cpp tests/*.cpp tests/support/*.cpp)) \
                main.cpp
lint: packages-analysis
	cmake -S . -B $(LINT_BUILD) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
	printf '%s\n' $(LINT_SOURCES) fuzz/*.cpp | xargs -P $(JOBS) -n 1 clang-tidy -p $(LINT_BUILD) --quiet \
	  2>$(LINT_BUILD)/clang-tidy.log || { cat $(LINT_BUILD)/clang-tidy.log; exit 1; }
	cppcheck --enable=warning,style,performance,portability --std=c++20 --error-exitcode=1 \
	  --inline-suppr --quiet -I . --library=googletest --suppress=missingIncludeSystem \
	  --suppress=useStlAlgorithm --suppress='unusedStructMember:tests/*' console game main.cpp tests fuzz

clean:
	rm -rf $(LINT_BUILD) $(BUILD) $(BUILD)-select $(SANITIZE_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) $(WINDOWS_BUILD) \
	  $(BUILD)-bench-* $(addprefix $(BUILD)-,$(CROSS_ARCHS) $(addsuffix -time64,$(CROSS_ARCHS)))
