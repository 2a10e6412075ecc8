# The two set-up commands of the README, plus the sanitizer builds that CI runs.
JOBS      ?= $(shell nproc)
# CMake's own progress is enough; the nested makes need not announce every directory.
MAKEFLAGS += --no-print-directory
WERROR    ?= $(or $(KORVEL_WERROR),OFF)
CMAKE_CFG  = cmake -S . -DKORVEL_WERROR=$(WERROR)
CFG_RELEASE = $(CMAKE_CFG) -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
# Installing the package is done as root; like scripts/install-deps, through sudo when not root.
SUDO      := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

.PHONY: package package-check render run test test-asan test-tsan deps build-korvel build-release build-debug bench fuzz fuzz-ci build-fuzz

deps:
	@sh scripts/install-deps

build-release: deps
	@$(CFG_RELEASE)
	@echo "building everything (release)…"
	@cmake --build build/release -j$(JOBS)

# Only the program and what it links: the window appears without building every test first.
build-korvel: deps
	@$(CFG_RELEASE)
	@echo "building korvel…"
	@cmake --build build/release -j$(JOBS) --target korvel

build-debug: deps
	@$(CMAKE_CFG) -B build/debug -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@echo "building korvel, its tests and benchmarks…"
	@cmake --build build/debug -j$(JOBS)

run: build-korvel
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "No display here: run Korvel under a virtual one with: xvfb-run -a build/release/src/app/korvel --demo"; \
	else \
	    echo "starting Korvel on the demo instrument…"; \
	    build/release/src/app/korvel --demo; \
	fi

test: build-debug
	@echo "testing…"
	@ctest --test-dir build/debug --output-on-failure -j$(JOBS)

test-asan: deps
	@$(CMAKE_CFG) -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=address,undefined >/dev/null
	@cmake --build build/asan -j$(JOBS)
	ctest --test-dir build/asan --output-on-failure -j$(JOBS)

test-tsan: deps
	@$(CMAKE_CFG) -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=thread >/dev/null
	@cmake --build build/tsan -j$(JOBS)
	ctest --test-dir build/tsan --output-on-failure -L serial

# The Debian package: the program, the simulator, the desktop entry, the AppStream file, the icon,
# the manual pages and a screenshot of the demo's history curves. Only what the package holds is
# built (installing builds nothing by itself), not the tests and benchmarks.
package: deps
	@$(CFG_RELEASE)
	@echo "building korvel and korvel-sim…"
	@cmake --build build/release -j$(JOBS) --target korvel korvel-sim korvel-cli render-pages korvel-package-files
	@echo "rendering the screenshot…"
	@QT_QPA_PLATFORM=offscreen build/release/tools/render-pages build/release/packaging/pages --demo --download \
	    >build/release/packaging/render.log 2>&1 || { cat build/release/packaging/render.log; exit 1; }
	@cp build/release/packaging/pages/3_TabSheet6.png build/release/packaging/history-curves.png
	@echo "packing…"
	@cd build/release && { cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }; } && ls korvel_*.deb

# What CI checks of the package: its files validate, lintian finds nothing to warn about, it
# installs, and both programs start.
package-check: package
	desktop-file-validate packaging/korvel.desktop
	appstreamcli validate --no-net packaging/org.korvel.Korvel.metainfo.xml
	lintian --fail-on error,warning build/release/korvel_*.deb
	$(SUDO) apt-get install --reinstall -y -qq ./build/release/korvel_*.deb >build/release/apt-install.log 2>&1 \
	    || { cat build/release/apt-install.log; exit 1; }
	/usr/bin/korvel --version
	/usr/bin/korvel-sim --help >/dev/null
	/usr/bin/korvel-cli --version

# Every page of the demo window as a picture, in build/release/pages.
render: deps
	@$(CFG_RELEASE)
	@echo "building render-pages…"
	@cmake --build build/release -j$(JOBS) --target render-pages
	@echo "rendering the pages…"
	@QT_QPA_PLATFORM=offscreen build/release/tools/render-pages build/release/pages --demo

bench: build-release
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# Fuzzing: every harness in fuzz/, each seeded from its corpus. New inputs the fuzzer finds go to
# build/fuzz/found/, not into the repository's corpus.
FUZZ_SECONDS ?= 60
FUZZERS = connect_response gprs_upload hex_text link_receive settings_answers download monitor_frames modbus_answers firmware_text

build-fuzz: deps
	@CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_FUZZ=ON >/dev/null
	@cmake --build build/fuzz -j$(JOBS) --target fuzzers

fuzz: build-fuzz
	@for f in $(FUZZERS); do \
	    mkdir -p build/fuzz/found/$$f; \
	    echo "fuzz_$$f: $(FUZZ_SECONDS) s"; \
	    build/fuzz/fuzz/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	        build/fuzz/found/$$f fuzz/corpus/$$f || exit 1; \
	done

# What CI runs: every corpus input replayed once, then a short run of each harness.
fuzz-ci: build-fuzz
	@for f in $(FUZZERS); do \
	    build/fuzz/fuzz/fuzz_$$f fuzz/corpus/$$f/* >/dev/null 2>&1 || { echo "fuzz_$$f: corpus replay failed"; \
	        build/fuzz/fuzz/fuzz_$$f fuzz/corpus/$$f/*; exit 1; }; \
	done
	@$(MAKE) fuzz FUZZ_SECONDS=20
