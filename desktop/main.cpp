// The desktop program: a window (or, with --headless, the automation driver).
#include <cstdio>

int main(int argc, char** argv) {
    std::fprintf(stderr, "tamiro: the desktop host is not built yet\n");
    return 1;
}
