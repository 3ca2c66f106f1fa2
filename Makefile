# Kelda — build, run, test and benchmark.
#   make run    install what is needed, build, start the program
#   make test   install what is needed, build with sanitizers, run every test
#   make bench  install what is needed, build optimised, run the benchmarks
#   make package       the Debian package kelda_<version>_amd64.deb in build-package/
#   make test-package  the package checked with lintian, installed, started, removed
#   make windows-sdk   build the libraries for the Windows build (once; hours for Qt)
#   make windows       the Windows program: dist/Kelda-<version>-setup.exe and a portable zip
#   make test-windows  the Windows build's tests, installer and first start under Wine

JOBS      ?= $(shell nproc)
KELDA_HOME ?= $(HOME)/Kelda
CMAKE_GEN := -G Ninja

.PHONY: all deps build run test bench package test-package windows-sdk windows test-windows clean

all: build

deps:
	@bash scripts/install-deps

build: deps
	cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

run: build
	@mkdir -p "$(KELDA_HOME)"
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: starting under Xvfb"; \
	  KELDA_HOME="$(KELDA_HOME)" xvfb-run -a -s "-screen 0 1366x768x24" ./build/kelda; \
	else \
	  KELDA_HOME="$(KELDA_HOME)" ./build/kelda; \
	fi

test: deps
	cmake -S . -B build-test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKELDA_TESTS=ON -DKELDA_SANITIZE=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest -j $(JOBS) --output-on-failure --timeout 900

bench: deps
	cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DKELDA_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@set -e; for b in build-bench/bench/bench_*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; QT_QPA_PLATFORM=offscreen "$$b" --benchmark_counters_tabular=true; done

package:
	@bash scripts/install-deps --package
	cmake -S . -B build-package $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build build-package -j $(JOBS)
	cd build-package && rm -f kelda_*.deb && cpack -G DEB

test-package: package
	bash scripts/test-package build-package

windows-sdk:
	JOBS=$(JOBS) bash scripts/windows-sdk

windows:
	JOBS=$(JOBS) bash scripts/build-windows

test-windows:
	JOBS=$(JOBS) bash scripts/test-windows

clean:
	rm -rf build build-test build-bench build-package build-windows dist
