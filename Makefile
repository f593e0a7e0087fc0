# The two commands of the README. Both install what is missing first.
#   make run   builds an optimised game and starts it (a window when there is
#              a display, otherwise headless, saving out/screenshot.png)
#   make test  builds with clang, AddressSanitizer and UBSan, runs every test, then
#              runs the fuzz targets for a bounded time, and prints the time of each phase

JOBS ?= $(shell nproc)
RUN_DIR := build/release
TEST_DIR := build/asan
FRAMES ?= 120

TSAN_DIR := build/tsan
# Tests that exercise several threads; also run under ThreadSanitizer. RunTest: the child runs
# of the whole program (start-up on the "Loader" thread, sound, chunk workers, the task queue).
THREADED_TESTS ?= RunTest\.|Thread|ShaderEffectRegistry|Worker|Mutex|Job|Event|Log|Popup|Clock|KeywordTables|SquirrelManager|ScriptWatchdog|PakSystem|PakReader|TagsTest|CommandWordsTest|SoundOpenAL|FontRegistry|SoundChannels|CrashInfoTest|ModelManager|ActorType|SoundScape|StageObjectAllocator|StageRegistry|MultichunkPUID|SimulatedServices|ExtensionModuleLinux|LeaderboardsFile|ChunkStreaming|BulletCollisionTest|Roadmap|RouteCache|ParticleEffectTest.Concurrent|Profile|News|ScriptCompileCheck

.PHONY: run test test-tsan deps build-release bench clean gallery

deps:
	./scripts/install-deps.sh

# The game alone and what it runs. The benchmarks share its optimised build: `make bench`
# builds them there too (build/release/bench/bench_*).
build-release: deps
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLOOMKIN_TESTS=OFF -DGLOOMKIN_BENCH=ON
	cmake --build $(RUN_DIR) -j $(JOBS) --target gloomkin

bench: build-release
	cmake --build $(RUN_DIR) -j $(JOBS)

run: build-release
	@mkdir -p out
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		$(RUN_DIR)/gloomkin --log out/gloomkin.log; \
	else \
		echo "No display: running headless for $(FRAMES) frames"; \
		$(RUN_DIR)/gloomkin --headless --frames $(FRAMES) --screenshot out/screenshot.png --log out/gloomkin.log; \
		echo "Screenshot: out/screenshot.png  Log: out/gloomkin.log"; \
	fi

# Pictures of the content drawn by the game itself: a generated level of each biome with four
# players, the hub, and a contact sheet of every actor type, in out/gallery/ (a few minutes).
gallery: build-release
	cmake --build $(RUN_DIR) -j $(JOBS) --target gloomkin_gallery
	$(RUN_DIR)/gloomkin_gallery --out out/gallery

# Seconds of fuzzing for each fuzz target.
FUZZ_SECONDS ?= 2

# Install, the clang sanitizer build (tests and fuzz targets in one), every test, the fuzz
# targets; the time of each phase is printed at the end.
test:
	JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) TEST_DIR=$(TEST_DIR) ./scripts/make-test.sh

# ThreadSanitizer run of the threaded tests (not part of CI, which uses AddressSanitizer),
# the child runs of the whole program among them: the children inherit the options, so a race
# in the program ends its run with the sanitizer's exit code. The tests' environment is given
# here too: the test discovery of that build passes only the first entry of its list.
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLOOMKIN_TSAN=ON -DGLOOMKIN_BENCH=OFF
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan_suppressions.txt" ctest --output-on-failure -j $(JOBS) -R '$(THREADED_TESTS)'

clean:
	rm -rf build out
