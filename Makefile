# SPDX-License-Identifier: MIT
# The whole set-up: `make run` plays a game, `make test` builds and runs every test.

SHELL    := /bin/bash
.SHELLFLAGS := -o pipefail -c

BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
# CI treats every compiler warning as an error.
WERROR   := $(if $(CI),ON,OFF)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DZANTIL_WERROR=$(WERROR)

.PHONY: all build build-tests run test bench install package sanitize fuzz lint clean windows \
        test-windows package-windows

all: build

# What each target needs from Debian's archive, installed where it is
# missing: packages-X installs the groups of tools/packages that target X needs.
PACKAGE_GROUPS := run test windows test-windows package checks analysis bench
.PHONY: $(addprefix packages-,$(PACKAGE_GROUPS))
packages-run:          ; @tools/install-packages run
packages-test:         ; @tools/install-packages run test
packages-windows:      ; @tools/install-packages run windows
packages-test-windows: ; @tools/install-packages run test windows test-windows
packages-package:      ; @tools/install-packages run package
packages-checks:       ; @tools/install-packages run test package checks
packages-analysis:     ; @tools/install-packages run test analysis
packages-bench:        ; @tools/install-packages run bench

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
# test that fails or is skipped keeps its line, and a failed one its output.
TEST_REPORT := $(if $(VERBOSE),--verbose,2>&1 | { grep -Ev -e '^ *Start +[0-9]+: ' \
                 -e '^ *[0-9]+/[0-9]+ Test +\#[0-9]+: .* Passed +[0-9.]+ sec$$' \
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
# time, so that a tree configured before takes the flags of now. Its times
# are those of debian/changelog's last entry, and the modes of its parts are
# the same under any umask.
PACKAGE_BUILD := $(BUILD)-package
DEB_FLAGS := $(shell sed -n 's/^export \(DEB_[A-Z_]*\) *= *\(.*\)/\1="\2"/p' debian/rules)
export SOURCE_DATE_EPOCH ?= $(shell date -d "$$(sed -n 's/^ -- .*>  //p' debian/changelog | head -n 1)" +%s)
package: packages-package
	@mkdir -p $(PACKAGE_BUILD)
	@export $(DEB_FLAGS); cmake -S . -B $(PACKAGE_BUILD) \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  -DCMAKE_BUILD_TYPE=None -DZANTIL_WERROR=$(WERROR) \
	  -DZANTIL_TESTS=OFF -DZANTIL_INSTALL_BINDIR=games >$(PACKAGE_BUILD)/configure.log 2>&1 \
	  || { cat $(PACKAGE_BUILD)/configure.log; exit 1; }
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS) $(QUIET)
	@umask 022 && cpack --config $(PACKAGE_BUILD)/CPackConfig.cmake -B $(BUILD) 2>&1 | \
	  { grep -v -e '^CPack: - ' -e '^CPackDeb: - ' || true; }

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
# what it finds new goes to a working corpus in the build tree.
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
	  $(FUZZ_BUILD)/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	    -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus/$$target fuzz/corpus/$$target \
	    2>$(FUZZ_BUILD)/$$target.log || { tail -40 $(FUZZ_BUILD)/$$target.log; exit 1; }; \
	  tail -1 $(FUZZ_BUILD)/$$target.log; \
	done

# Static analysis of the project's own code: clang-tidy with .clang-tidy, and cppcheck.
LINT_BUILD := $(BUILD)-lint
# The Windows files need the Windows headers; the Windows build checks them with -Werror.
LINT_SOURCES := $(filter-out tests/WindowsKeysTest.cpp tests/support/ConsoleModes.cpp,$(wildcard console/*.cpp \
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
	rm -rf $(LINT_BUILD) $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) $(WINDOWS_BUILD) \
	  $(BUILD)-bench-*
