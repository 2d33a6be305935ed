# The two commands a new user needs: `make run` and `make test`. Each first
# makes sure the Debian packages it needs are there (scripts/packages.sh:
# installed when run as root, else the one sudo line to type).
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# CI treats compiler warnings as errors; a user's newer compiler should not.
WERROR := $(if $(CI),ON,OFF)
CMAKE_FLAGS ?=
# More arguments for ctest, e.g. CTEST_FLAGS='-LE fuzz' or '-R Reader'.
CTEST_FLAGS ?=
# `make test CXX=clang++` builds with that compiler; make's own default (g++)
# leaves the choice to CMake.
COMPILER := $(if $(filter environment command line,$(origin CXX)),-DCMAKE_CXX_COMPILER=$(CXX))
CONFIGURE = cmake -S . -B $(BUILD_DIR) -DGLYPHMERE_WERROR=$(WERROR) $(COMPILER) $(CMAKE_FLAGS)

.PHONY: all build run test-build test fuzz bench screenshots clean install package

all: build

# A tree first configured by `make run` has no tests; `make test` turns them
# on (configuring again costs a second and rebuilds nothing already built).
$(BUILD_DIR)/CMakeCache.txt:
	$(CONFIGURE) -DGLYPHMERE_TESTS=OFF

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run:
	@scripts/packages.sh run
	@$(MAKE) --no-print-directory $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target glyphmere
	$(BUILD_DIR)/glyphmere

test-build:
	@scripts/packages.sh test
	$(CONFIGURE) -DGLYPHMERE_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: test-build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

# Fresh seeds, long runs and open-ended fuzzing: what `make test` must not
# do, since its result may not change from one run to the next. Each seed is
# printed with the command that replays it; FUZZ_SEED and FUZZ_SECONDS set them.
fuzz: test-build
	scripts/fuzz.sh $(BUILD_DIR)

bench:
	@scripts/packages.sh bench
	$(CONFIGURE) -DGLYPHMERE_BENCH=ON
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
# the package puts it and its help pages, and built the way Debian builds its
# packages, with the flags of dpkg-buildflags (all the hardening: stack
# protector, fortify, bind now) and the C++ runtime shared. The package is
# checked (scripts/check-package.sh) and, where lintian is installed, must
# pass it with no error and no warning.
PACKAGE_DIR ?= $(BUILD_DIR)-package
# The version is set in CMakeLists.txt alone.
VERSION = $(shell sed -n 's/^project.glyphmere VERSION \([^ ]*\).*/\1/p' CMakeLists.txt)
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package:
	@scripts/packages.sh package
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=None \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CXXFLAGS) $$($(DEB_FLAGS) CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  -DGLYPHMERE_DEBIAN_PACKAGE=ON -DGLYPHMERE_TESTS=OFF -DGLYPHMERE_WERROR=$(WERROR) $(COMPILER) $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	rm -f $(PACKAGE_DIR)/glyphmere_*.deb glyphmere_$(VERSION)_*.deb
	cd $(PACKAGE_DIR) && cpack
	mv $(PACKAGE_DIR)/glyphmere_*.deb .
	scripts/check-package.sh glyphmere_$(VERSION)_*.deb
	@if command -v lintian >/dev/null 2>&1; then \
	  echo "lintian --fail-on error,warning glyphmere_$(VERSION)_*.deb"; \
	  lintian --fail-on error,warning glyphmere_$(VERSION)_*.deb || \
	    { echo "make package: lintian reports errors or warnings (above)" >&2; exit 1; }; \
	else \
	  echo "make package: lintian is not installed, so the package was not checked"; \
	fi

clean:
	rm -rf $(BUILD_DIR)
