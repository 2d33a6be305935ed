# The two commands a new user needs: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# CI treats compiler warnings as errors; a user's newer compiler should not.
WERROR := $(if $(CI),ON,OFF)
CMAKE_FLAGS ?=

.PHONY: all build run test bench screenshots clean install package

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DGLYPHMERE_WERROR=$(WERROR) $(CMAKE_FLAGS)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/glyphmere

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: $(BUILD_DIR)/CMakeCache.txt
	cmake -S . -B $(BUILD_DIR) -DGLYPHMERE_BENCH=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cmake --build $(BUILD_DIR) --target run_benchmarks

# Remakes the README's pictures in docs/ from the real program (needs tmux and
# ansilove, which the script installs when it can).
screenshots: build
	scripts/screenshots.sh $(BUILD_DIR)

install: build
	cmake --install $(BUILD_DIR)

# A Debian package, glyphmere_VERSION_ARCH.deb here, for `apt install ./...`.
# It has a build tree of its own: the program is configured for /usr, where
# the package puts it and its help pages.
PACKAGE_DIR ?= $(BUILD_DIR)-package
package:
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release \
	  -DGLYPHMERE_TESTS=OFF -DGLYPHMERE_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	rm -f $(PACKAGE_DIR)/glyphmere_*.deb
	cd $(PACKAGE_DIR) && cpack
	mv $(PACKAGE_DIR)/glyphmere_*.deb .

clean:
	rm -rf $(BUILD_DIR)
