/* Test-only, preloaded into the client: creating a thread with a stack of 8 MiB or more fails as
 * if the system had no room for it (EAGAIN), so that the start-up failure of the thread that
 * builds the context can be seen; every other thread is created as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stddef.h>
#include <string.h>

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* arg) {
    size_t stack = 0;
    if (attr != NULL && pthread_attr_getstacksize(attr, &stack) == 0 && stack >= 0x800000) {
        return EAGAIN;
    }
    void* symbol = dlsym(RTLD_NEXT, "pthread_create");
    create_fn real;
    memcpy(&real, &symbol,
           sizeof real); /* object to function pointer, without the cast C forbids */
    return real(thread, attr, start, arg);
}
