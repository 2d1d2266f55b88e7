# make run  - installs what is missing, builds, starts the program (installed edition)
# make test - installs what is missing, builds, runs every test
# make screenshots - renders every registered window offscreen to build/screenshots/*.png,
#                    and again on screens scaled by 2 and 1.5 (of the same 800 x 800 device-
#                    independent pixels) to build/screenshots-scale2 and build/screenshots-scale1.5
# make tsan - builds the non-visual tests under ThreadSanitizer and runs the base and engine tests
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Where ccache is installed, rebuilds and other checkouts reuse what was already compiled.
LAUNCHER := $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: run run-portable test build deps screenshots tsan

deps:
	@scripts/deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) $(LAUNCHER) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/quillery

run-portable: build
	$(BUILD)/app/quillery-portable

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen QT_ENABLE_HIGHDPI_SCALING=0 ctest --output-on-failure -j $(JOBS)

screenshots: build
	QT_QPA_PLATFORM=offscreen QT_ENABLE_HIGHDPI_SCALING=0 $(BUILD)/tests/quillery-screenshots $(BUILD)/screenshots
	QT_QPA_PLATFORM=offscreen:configfile=tests/screenshots/screen-scale2.json QT_ENABLE_HIGHDPI_SCALING=1 \
	  QT_SCALE_FACTOR=2 $(BUILD)/tests/quillery-screenshots $(BUILD)/screenshots-scale2
	QT_QPA_PLATFORM=offscreen:configfile=tests/screenshots/screen-scale1.5.json QT_ENABLE_HIGHDPI_SCALING=1 \
	  QT_SCALE_FACTOR=1.5 $(BUILD)/tests/quillery-screenshots $(BUILD)/screenshots-scale1.5

# Qt's own locking is not seen by ThreadSanitizer where Qt was built without it: the
# suppressions name only such reports from inside Qt.
tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLERY_HEADLESS=ON \
	  -DQUILLERY_TSAN=ON -DQUILLERY_BENCH=OFF $(LAUNCHER) >/dev/null
	@cmake --build build-tsan --target base_tests engine_tests -j $(JOBS)
	for tests in base_tests engine_tests; do \
	  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/scripts/tsan.supp" \
	    QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 build-tsan/tests/$$tests --gtest_brief=1 || exit 1; \
	done
