/* Loaded with LD_PRELOAD into a program under measurement: at the end of the program's first
 * buffer swap it writes the monotonic clock (nanoseconds) and the process's peak resident memory
 * so far (VmHWM, kB) to the descriptor named by MORVANE_PROBE_FD and ends the process, so that the
 * runner sees exec-to-first-frame and the peak memory of exactly that much work. The peak is read
 * here and not from the parent's wait: Linux counts into a child's ru_maxrss the memory it shared
 * with its parent before the exec. The program itself is not changed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct GLFWwindow GLFWwindow;

void glfwSwapBuffers(GLFWwindow* window) {
    void (*real)(GLFWwindow*) = (void (*)(GLFWwindow*))dlsym(RTLD_NEXT, "glfwSwapBuffers");
    if (real) real(window);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t figures[2] = {(int64_t)now.tv_sec * 1000000000 + now.tv_nsec, -1};
    FILE* status = fopen("/proc/self/status", "r");
    if (status) {
        char line[256];
        while (fgets(line, sizeof line, status))
            if (strncmp(line, "VmHWM:", 6) == 0) figures[1] = atoll(line + 6);
        fclose(status);
    }
    const char* fd_text = getenv("MORVANE_PROBE_FD");
    if (fd_text) {
        const int fd = atoi(fd_text);
        if (write(fd, figures, sizeof figures) != (ssize_t)sizeof figures) _exit(3);
    }
    _exit(0);
}
