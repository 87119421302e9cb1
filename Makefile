# The two commands a fresh machine needs: `make check` and `make demo`.
# `make` alone builds the door into build/.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
FUZZ_SECONDS ?= 60
FUZZ_CHECK_SECONDS ?= 4
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
DEB_PACKAGES = cmake ninja-build g++ pkg-config clang-format libgtest-dev libgmock-dev \
               libtelnet-dev libtermkey-dev libncurses-dev tmux telnet luit python3-pyte \
               clang libclang-rt-14-dev

.PHONY: all deps configure check format-check test test-asan fuzz fuzz-build fuzz-check demo format clean bench

all: configure
	cmake --build $(BUILD) -j $(JOBS)

# Installs what is missing on a Debian machine (as root); does nothing when all is there.
deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y $$missing; \
	fi

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=ON

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (fuzz/*_fuzz.cpp) with ASan and UBSan, built by clang,
# optimised as libFuzzer targets usually are (whole calls run several times
# faster than at -O0), assertions kept.
$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O2 -g" -DTV_FUZZ=ON

fuzz-build: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

# Each target FUZZ_SECONDS long; `make check` runs them FUZZ_CHECK_SECONDS each.
fuzz: fuzz-build
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-check: fuzz-build
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_CHECK_SECONDS)

# Every source formatted as .clang-format says.
format-check: deps
	find app kit platform tests fuzz bench -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run --Werror

check: format-check test test-asan fuzz-check

# The door in this terminal on a copy of the sample node in demo/, then the
# message file it wrote.
demo: all
	demo/run-demo.sh $(BUILD)

# The figures (docs/performance.md), each beside a reference from the same
# run; not part of `make check`. A Release build of its own; -O2, since
# gcc 12's -O3 gives false -Wrestrict warnings in std::string, and warnings
# are errors here.
$(BENCH_BUILD)/build.ninja:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"

bench: deps $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) --target bench

format:
	find app kit platform tests -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
