# The two commands: `make run` builds and starts the program, `make test` builds and runs
# every test. Both install what they need on Debian first.

JOBS ?= $(shell nproc)
# The packaging script builds the 32-bit programs with as many.
export JOBS

FUZZ_SECONDS ?= 60

.PHONY: run test fresh-test demo fuzz bench package test-package deps build-linux build-sanitize build-windows test-linux test-sanitize test-windows clean

# Q73_Fit.exe under Wine: in its own window on a desktop, or photographed on a virtual
# display when there is none.
run: deps build-windows
	scripts/run-windows.sh build/windows/bin

# Import the example, burn it into the simulated device, compare the device's bytes.
demo: build-linux
	scripts/demo.sh build/linux/bin examples/Q72parameters.txt

test: deps test-linux test-sanitize test-windows test-package

# `make test` as a new user would run it: in a clean Debian root with nothing but make, on a
# clean copy of the committed tree (uncommitted changes are not tested). As root.
fresh-test:
	scripts/fresh-test.sh

deps:
	scripts/install-deps.sh all

build-linux:
	scripts/install-deps.sh native
	cmake --preset linux
	cmake --build --preset linux -j $(JOBS)

build-sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)

build-windows:
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

test-linux: build-linux
	ctest --preset linux -j $(JOBS)

test-sanitize: build-sanitize
	ctest --preset sanitize -j $(JOBS)

test-windows: build-windows
	ctest --preset windows

# The zip and the installer for x86-64 and 32-bit x86, into build/packages; signed when
# Q73_SIGN_PFX and Q73_SIGN_PASSWORD_FILE (and optionally Q73_SIGN_TIMESTAMP_URL) are given.
package: deps build-windows
	scripts/package.sh

# Packages made unsigned and then signed with a throwaway certificate authority, their
# contents and signatures, and the installer installed, started and removed under Wine.
test-package: deps build-windows
	tests/package_test.sh build/packages build/windows/bin

# Microbenchmarks, then q73fit against plain copies and the simulator run directly.
bench:
	scripts/install-deps.sh tools
	$(MAKE) build-linux
	build/linux/bin/q73_benchmarks
	scripts/bench.sh build/linux/bin

# Each fuzz target for FUZZ_SECONDS (make fuzz FUZZ_SECONDS=600).
fuzz:
	scripts/install-deps.sh tools
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target fuzz_targets
	scripts/fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf build
