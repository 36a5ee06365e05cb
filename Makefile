# Everyday commands: make build, make run, make test, make clean.
BUILD_DIR := build
JOBS := 2
TOOLS := cmake g++ make python3
PACKAGES := libgtest-dev libgaviotatb-dev gaviotatb zlib1g-dev polyglot

.PHONY: build run test deps clean book

# The release build is optimised at link time. `make build PGO=1` adds profile
# guidance: an instrumented benchmark in build-pgo/ searches the bench positions
# (one thread, a fixed depth, so the same sources always give the same profile),
# and the programs in build/ are optimised for the branches and calls it
# counted; the training runs again whenever the instrumented benchmark was
# rebuilt. On the 2-core machine the engine is developed on, the guided build
# searched about 4% fewer nodes per second than the plain one (alternating bench
# runs), so it is not the default.
PGO := 0
PGO_DIR := build-pgo
PROFILE_DIR := $(CURDIR)/$(PGO_DIR)/profile
TRAINING_DEPTH := 8

build:
ifeq ($(PGO),1)
	cmake -S . -B $(PGO_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DZELMAR_PGO=generate -DZELMAR_PROFILE_DIR=$(PROFILE_DIR)
	cmake --build $(PGO_DIR) -j$(JOBS) --target zelmar-bench
	@if [ ! -f $(PROFILE_DIR)/trained ] || [ $(PGO_DIR)/zelmar-bench -nt $(PROFILE_DIR)/trained ]; then \
	  echo "Training run: zelmar-bench $(TRAINING_DEPTH)"; \
	  rm -rf $(PROFILE_DIR) && ./$(PGO_DIR)/zelmar-bench $(TRAINING_DEPTH) > /dev/null && touch $(PROFILE_DIR)/trained; \
	fi
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DZELMAR_PGO=use -DZELMAR_PROFILE_DIR=$(PROFILE_DIR)
else
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DZELMAR_PGO=
endif
	cmake --build $(BUILD_DIR) -j$(JOBS)

# Speed of the release build: nodes, time and nodes per second of the bench
# positions with 1 thread, 2 threads and every processor, rounds alternating,
# and the time to depth of 1 thread divided by that of 2 threads.
BENCH_DEPTH := 9
BENCH_ROUNDS := 3

.PHONY: bench

bench:
	$(MAKE) deps
	$(MAKE) build
	./$(BUILD_DIR)/zelmar-bench speed $(BENCH_DEPTH) $(BENCH_ROUNDS)

# The engine starts in the build folder, where it finds the default book (unless
# its data folder exists, see the README).
run:
	$(MAKE) deps
	$(MAKE) build
	$(MAKE) book
	cd $(BUILD_DIR) && ./zelmar12mp

# The default opening book, made from Debian's public-domain gnuchess-book
# (Polyglot format). Made only when missing: the engine's book learning writes into
# it; delete it to make it anew.
BOOK_FILE := $(BUILD_DIR)/Z12MPBook.zbk
BOOK_SOURCE := /usr/share/games/gnuchess/book.bin
BOOK_PLIES := 30

book: $(BOOK_FILE)

$(BOOK_FILE):
	$(MAKE) deps PACKAGES="$(PACKAGES) gnuchess-book"
	$(MAKE) build
	./$(BUILD_DIR)/zelmar-book from-polyglot $(BOOK_SOURCE) -o $@ --max-ply $(BOOK_PLIES)

test:
	$(MAKE) deps
	$(MAKE) build
	ctest --test-dir $(BUILD_DIR) --output-on-failure
	$(MAKE) test-debug

# The self-checking build (-DZELMAR_DEBUG=ON, -O2) in build-debug/: every make,
# unmake, null move, worker copy and search node checks itself while the perft
# suite and a short two-thread search run. The one perft row the generator is
# meant to miss (a fourth knight is never made, see tests/board/movegen_test.cpp)
# is left out.
DEBUG_DIR := build-debug
PERFT_SUITE := ../shared/data/perft-quick.tsv
DEBUG_BENCH := 5 2

.PHONY: test-debug

test-debug:
	$(MAKE) deps
	cmake -S . -B $(DEBUG_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMAR_DEBUG=ON -DBUILD_TESTING=OFF
	cmake --build $(DEBUG_DIR) -j$(JOBS) --target zelmar-perft zelmar-bench
	awk -F'\t' '!($$1 == "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1" && $$2 == 3)' $(PERFT_SUITE) > $(DEBUG_DIR)/perft-suite.tsv
	./$(DEBUG_DIR)/zelmar-perft --suite $(DEBUG_DIR)/perft-suite.tsv
	./$(DEBUG_DIR)/zelmar-bench $(DEBUG_BENCH)

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (leak checking included); any finding fails the run. An allocation too large
# to be had returns no memory, as it does outside the sanitizer: the endgame-table
# library asks for absurd sizes when it meets a damaged table file, and copes
# with the refusal.
SANITIZE_DIR := build-sanitize
SANITIZER_OPTIONS := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: test-sanitize fuzz

test-sanitize:
	$(MAKE) deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMAR_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j$(JOBS)
	$(SANITIZER_OPTIONS) ctest --test-dir $(SANITIZE_DIR) --output-on-failure

# Fuzzes each reader of outside input for FUZZ_SECONDS (libFuzzer with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer), starting from the checked-in
# corpus in tests/fuzz/corpus. New inputs collect in build-fuzz/corpus, findings
# in build-fuzz/findings; a finding stops the run.
FUZZ_DIR := build-fuzz
FUZZ_TARGETS := uci_idle uci_searching fen move_text learning_file book_file
FUZZ_SECONDS := 60

fuzz:
	$(MAKE) deps PACKAGES="$(PACKAGES) clang"
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZELMAR_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_DIR) -j$(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@mkdir -p $(FUZZ_DIR)/findings
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$target; \
	  dictionary=""; case $$target in uci_*) dictionary=-dict=tests/fuzz/uci.dict;; esac; \
	  echo "fuzz_$$target: $(FUZZ_SECONDS) s"; \
	  ./$(FUZZ_DIR)/fuzz_$$target $(FUZZ_DIR)/corpus/$$target tests/fuzz/corpus/$$target $$dictionary \
	    -max_total_time=$(FUZZ_SECONDS) -max_len=12288 -timeout=30 -rss_limit_mb=4096 -close_fd_mask=1 \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/findings/$$target- || exit 1; \
	done

# Windows programs, cross-compiled with MinGW-w64 (cmake/mingw-w64.cmake) and
# linked statically: the engines and tools for 64-bit Windows in build-windows/,
# the engines for 32-bit Windows in build-windows32/.
WINDOWS_DIR := build-windows
WINDOWS32_DIR := build-windows32
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
WINDOWS_CMAKE := cmake -S . -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF

.PHONY: windows test-windows

windows:
	$(MAKE) deps PACKAGES="$(WINDOWS_PACKAGES)"
	$(WINDOWS_CMAKE) -B $(WINDOWS_DIR) -DZELMAR_WINDOWS_ARCH=x86_64
	cmake --build $(WINDOWS_DIR) -j$(JOBS)
	$(WINDOWS_CMAKE) -B $(WINDOWS32_DIR) -DZELMAR_WINDOWS_ARCH=i686
	cmake --build $(WINDOWS32_DIR) -j$(JOBS) --target zelmar12mp zelmarvs07mp

# The Windows programs run under Wine against the Linux build: protocol check,
# bench signature, input during a search, a Linux book, a short match.
test-windows:
	$(MAKE) deps PACKAGES="$(PACKAGES) $(WINDOWS_PACKAGES) wine wine64"
	$(MAKE) build
	$(MAKE) windows
	python3 tests/windows/wine_test.py --linux $(BUILD_DIR) --windows $(WINDOWS_DIR) --windows32 $(WINDOWS32_DIR)

# Installs the build and test tools that are missing; apt-get is only called when
# something is.
deps:
	@missing=""; \
	for tool in $(TOOLS); do \
	  command -v $$tool >/dev/null 2>&1 || missing="$$missing $$tool"; \
	done; \
	for package in $(PACKAGES); do \
	  dpkg -s $$package >/dev/null 2>&1 || missing="$$missing $$package"; \
	done; \
	if [ -n "$$missing" ]; then \
	  sudo=""; [ "$$(id -u)" -eq 0 ] || sudo=sudo; \
	  echo "Installing:$$missing"; \
	  $$sudo apt-get update && $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	fi

clean:
	rm -rf $(BUILD_DIR) $(PGO_DIR) $(WINDOWS_DIR) $(WINDOWS32_DIR)
