# The two commands a fresh machine needs: `make check` and `make demo`.
# `make` alone builds the door and its tests into build/; `make install`
# builds an optimized door in build-release/ and installs it, `make deb` one
# linked against Debian's shared libraries in build-package/ and packages it.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
RELEASE_BUILD ?= build-release
PACKAGE_BUILD ?= build-package
DEB_DIR    ?= build-deb
PREFIX     ?= /usr/local
DESTDIR    ?=
FUZZ_SECONDS ?= 60
FUZZ_CHECK_SECONDS ?= 4
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# The Debian packages each kind of target needs: building the door (make
# install, make demo); making its package (make deb); building the tests
# besides (make); running every check (make check).
BUILD_PACKAGES = cmake ninja-build g++ pkg-config libtelnet-dev libtermkey-dev libncurses-dev
PACKAGING_PACKAGES = dpkg-dev
TEST_BUILD_PACKAGES = libgtest-dev libgmock-dev
TEST_PACKAGES = clang-format tmux telnet luit python3-pyte clang libclang-rt-14-dev man-db \
                groff-base lintian strace clang-tidy-16

.PHONY: all deps deps-build deps-deb deps-test configure check format-check test test-asan fuzz \
        fuzz-build fuzz-check demo format clean bench release install uninstall deb install-check \
        tidy-check

all: configure
	cmake --build $(BUILD) -j $(JOBS)

# $(call apt_install,packages): installs those of the Debian packages that
# are missing (as root, or through sudo); does nothing when all are there.
define apt_install
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y $$missing; \
	fi
endef

# What building the door and its tests needs (plain make).
deps:
	$(call apt_install,$(BUILD_PACKAGES) $(TEST_BUILD_PACKAGES))

# Only what building the door needs.
deps-build:
	$(call apt_install,$(BUILD_PACKAGES))

# The door and its package.
deps-deb:
	$(call apt_install,$(BUILD_PACKAGES) $(PACKAGING_PACKAGES))

# Everything the build and every check need.
deps-test:
	$(call apt_install,$(BUILD_PACKAGES) $(PACKAGING_PACKAGES) $(TEST_BUILD_PACKAGES) $(TEST_PACKAGES))

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=ON

test: deps-test all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps-test $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (fuzz/*_fuzz.cpp) with ASan and UBSan, built by clang,
# optimised as libFuzzer targets usually are (whole calls run several times
# faster than at -O0), assertions kept.
$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O2 -g" -DTV_FUZZ=ON

fuzz-build: deps-test $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

# Each target FUZZ_SECONDS long; `make check` runs them FUZZ_CHECK_SECONDS each.
fuzz: fuzz-build
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-check: fuzz-build
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_CHECK_SECONDS)

# Every C++ source (FIND_SOURCES lists them), formatted as .clang-format
# says: `make format-check` (part of `make check`) checks them and
# `make format` rewrites the same files.
FIND_SOURCES = find app kit platform tests fuzz bench -name '*.cpp' -o -name '*.h'

format-check: deps-test
	$(FIND_SOURCES) | xargs clang-format --dry-run --Werror

format:
	$(FIND_SOURCES) | xargs clang-format -i

# The guards of .clang-tidy (no function over 100 lines) over every source
# of app/, kit/ and platform/, compiled as the normal build compiles it
# (after that build, so that its list of sources is the current one).
# Debian 12's default clang-tidy (14) cannot read std::source_location from
# GCC 12's library, so the guard runs version 16.
TIDY_VERSION = 16
# Its findings are printed; the lines it says of every file are not.
tidy-check: deps-test all
	@echo "clang-tidy-$(TIDY_VERSION) (.clang-tidy) over app/, kit/ and platform/"
	@run-clang-tidy-$(TIDY_VERSION) -clang-tidy-binary clang-tidy-$(TIDY_VERSION) -p $(BUILD) \
	  -quiet "$(CURDIR)/(app|kit|platform)/" >$(BUILD)/tidy-check.txt 2>&1 || \
	  { grep -v -e '^clang-tidy-' -e 'warnings\? generated\.$$' $(BUILD)/tidy-check.txt; exit 1; }

check: format-check tidy-check test test-asan fuzz-check install-check

# The door in this terminal on a copy of the sample node in demo/, then the
# message file it wrote: the door as make install builds it, without the
# tests.
demo: release
	demo/run-demo.sh $(RELEASE_BUILD)

# The figures (docs/performance.md), each beside a reference from the same
# run; not part of `make check`. The benchmarks are a Release build of their
# own (-O2, since gcc 12's -O3 gives false -Wrestrict warnings in
# std::string, and warnings are errors here); the door they measure is the
# one `make install` installs (stripped, from $(RELEASE_BUILD)), or
# BENCH_DOOR. Each run's figures with a goal go to $(BENCH_BUILD)/results.txt
# and the summary sets them beside the run before's (results-before.txt).
BENCH_PACKAGES = ripgrep
BENCH_STAGE = $(CURDIR)/$(BENCH_BUILD)/stage
BENCH_DOOR ?= $(BENCH_STAGE)/usr/local/bin/tvtag

$(BENCH_BUILD)/build.ninja:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"

bench: deps release $(BENCH_BUILD)/build.ninja
	$(call apt_install,$(BENCH_PACKAGES))
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target bench_programs
	rm -rf $(BENCH_STAGE)
	DESTDIR=$(BENCH_STAGE) cmake --install $(RELEASE_BUILD) --prefix /usr/local --strip >/dev/null
	test ! -f $(BENCH_BUILD)/results.txt || mv -f $(BENCH_BUILD)/results.txt $(BENCH_BUILD)/results-before.txt
	@echo "make bench on $$(nproc) cores, load $$(cut -d' ' -f1-3 /proc/loadavg), $$(date -u '+%Y-%m-%d %H:%M UTC')"
	BENCH_RESULTS=$(BENCH_BUILD)/results.txt KITECHO=$(BENCH_BUILD)/kitecho $(BENCH_BUILD)/bench_idle
	BENCH_RESULTS=$(BENCH_BUILD)/results.txt $(BENCH_BUILD)/bench_inprocess
	BENCH_RESULTS=$(BENCH_BUILD)/results.txt PEAK=$(BENCH_BUILD)/bench_peak \
	  SCREENS=$(BENCH_BUILD)/bench_screens $(BENCH_BUILD)/bench_door $(BENCH_DOOR)
	BENCH_RESULTS=$(BENCH_BUILD)/results.txt $(BENCH_BUILD)/bench_crowd $(BENCH_DOOR)
	$(BENCH_BUILD)/bench_summary $(BENCH_BUILD)/results.txt $(BENCH_BUILD)/results-before.txt

# The door as installed: a Release build of its own without the tests, with
# the hardening flags; -O2 for the same reason as the benchmarks' build.
# make install links the small libraries into the program, which halves its
# start-up (docs/performance.md); the package links Debian's shared ones.
RELEASE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
                -DTV_TESTS=OFF -DTV_HARDEN=ON

# Configured every time, so a build directory made by an older Makefile
# gets these settings too.
release: deps-build
	cmake -S . -B $(RELEASE_BUILD) $(RELEASE_FLAGS) -DTV_STATIC_LIBS=ON >/dev/null
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

# The stripped door into $(DESTDIR)$(PREFIX)/bin, tvtag(1) into
# share/man/man1, the sample TAGLINES.TXT and filters into share/doc/tvtag
# and, unless it holds a tagline or filter file already, into the door's
# configuration directory $(PREFIX)/etc/tvtag (/etc/tvtag for PREFIX=/usr).
install: release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_BUILD) --prefix "$(PREFIX)" --strip

# What make install put there with the same PREFIX and DESTDIR; in the
# configuration directory only the samples the sysop has not changed.
uninstall:
	packaging/uninstall.sh "$(DESTDIR)" "$(PREFIX)"

# The same files under /usr as a Debian package, the configuration in
# /etc/tvtag as conffiles: $(DEB_DIR)/tvtag_<version>_<arch>.deb.
deb: deps-deb
	cmake -S . -B $(PACKAGE_BUILD) $(RELEASE_FLAGS) -DTV_STATIC_LIBS=OFF >/dev/null
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	packaging/build-deb.sh $(PACKAGE_BUILD) $(DEB_DIR)

# make install and make uninstall into a scratch DESTDIR and make deb, and
# what they made (lintian included).
install-check: deps-test release
	tests/install/install_test.sh

# Every directory the targets above build into: the normal, sanitizer, fuzz
# (with its working corpora), benchmark, release and package builds, and
# make deb's.
clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(RELEASE_BUILD) $(PACKAGE_BUILD) \
	  $(DEB_DIR)
