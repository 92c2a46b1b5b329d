/* A graphics driver that leaks as it starts, as some of the system's do: 128 bytes from realloc
   that nothing points to afterwards. */
#include <stdlib.h>

void* volatile zt_leaky_driver_sink;

void zt_leaky_driver_start(void) {
    zt_leaky_driver_sink = realloc(NULL, 128);
    zt_leaky_driver_sink = NULL;
}
