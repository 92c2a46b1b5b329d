/* A stand-in libEGL.so.1 for the tests: a driver that writes to standard output as it loads,
   in the form of an answer, and offers none of EGL's functions. */
#include <unistd.h>

__attribute__((constructor)) static void announce(void) {
    static const char text[] = "OpenGL 9.9\n";
    (void)!write(STDOUT_FILENO, text, sizeof text - 1);
}
