#include "shell/startup.h"

// Command-line arguments are ignored: the engine is configured through UCI options only.
int main() {
    zelmar::startEngine();
    zelmar::runCommandLoop();
    return zelmar::shutDownEngine();
}
