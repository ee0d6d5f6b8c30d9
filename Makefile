# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
# ON makes every warning an error (CI builds so: make test WERROR=ON).
WERROR ?= OFF

.PHONY: setup build run test test-sanitized fuzz fuzz-long tidy check-format bench clean

setup:
	./scripts/setup

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCHEMIX_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

# Starts the viewer in run/, a working directory that holds the sample dictionary Test.TXD.
run: build
	mkdir -p run
	[ -f run/Test.TXD ] || cp samples/Test.TXD run/Test.TXD
	cd run && ../$(BUILD)/schemix

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The same tests built with AddressSanitizer, UndefinedBehaviorSanitizer and the checked standard
# library (_GLIBCXX_ASSERTIONS); CI runs both.
test-sanitized: setup
	cmake -S . -B build-sanitized -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=address,undefined \
		-DSCHEMIX_WERROR=$(WERROR)
	cmake --build build-sanitized -j $(JOBS)
	cd build-sanitized && QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# The fuzz targets, about a minute each under the sanitizers (FUZZ_SECONDS); see scripts/fuzz.
fuzz: setup
	SCHEMIX_WERROR=$(WERROR) ./scripts/fuzz

# clang-tidy (.clang-tidy) over every source the build compiles; see scripts/tidy.
tidy: build
	./scripts/tidy $(BUILD)

# Whether the sources follow .clang-format; scripts/check-format --fix reformats them.
check-format: setup
	./scripts/check-format

# Every fuzz target for an hour, growing the corpus kept in tests/data/fuzz/corpus/.
fuzz-long: setup
	SCHEMIX_WERROR=$(WERROR) FUZZ_SECONDS=3600 FUZZ_CORPUS=keep ./scripts/fuzz

bench: build
	./bench/run-import-bench $(BUILD)
	./bench/run-browse-bench $(BUILD)
	./bench/run-browse-gui-bench $(BUILD)
	./bench/run-share-bench $(BUILD)
	./bench/run-find-bench $(BUILD)
	./bench/run-export-bench $(BUILD)
	./bench/run-floor-bench $(BUILD)

# The Debian package $(BUILD)/schemix_<version>_amd64.deb: apt install ./$(BUILD)/schemix_*.deb
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
