# Everyday commands: make build, make run, make test, make clean.
BUILD_DIR := build
JOBS := 2
TOOLS := cmake g++ make python3
PACKAGES := libgtest-dev

.PHONY: build run test deps clean

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	./$(BUILD_DIR)/zelmar12mp

test:
	$(MAKE) deps
	$(MAKE) build
	ctest --test-dir $(BUILD_DIR) --output-on-failure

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
	rm -rf $(BUILD_DIR)
