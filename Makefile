# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build run test bench clean

setup:
	./scripts/setup

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Starts the viewer in run/, a working directory that holds the sample dictionary Test.TXD.
run: build
	mkdir -p run
	[ -f run/Test.TXD ] || cp samples/Test.TXD run/Test.TXD
	cd run && ../$(BUILD)/schemix

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	./bench/run-import-bench $(BUILD)

clean:
	rm -rf $(BUILD)
