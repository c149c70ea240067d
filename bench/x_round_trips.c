// X round trips per presented frame of a running program, for an LD_PRELOAD run: every reply
// that Xlib or the GL driver waits for passes xcb_wait_for_reply, and every frame
// glfwSwapBuffers (counted per window). Each round trip is put down to its caller in the
// executable (an offset for `addr2line -f -C -e <program>`), so the program's own ones stand
// apart from the driver's.
//   cc -O2 -shared -fPIC -o x_round_trips.so bench/x_round_trips.c -ldl
//   LD_PRELOAD=$PWD/x_round_trips.so build/bench/src/main/quorbel-plinq
// Every 2 s stderr gets "xrt: replies N swaps <window>:N ... | <offset>:N ...", all counts since
// the start: the difference of two lines over the difference of a window's swaps is its rate.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static unsigned long replies, swaps_by[4];
static void* windows[4];
enum { SITES = 64 };
static uintptr_t site[SITES];
static unsigned long site_count[SITES];
static struct timespec last;

static uintptr_t exe_caller(void) {
  void* frames[32];
  int n = backtrace(frames, 32);
  for (int i = 2; i < n; ++i) {
    Dl_info info;
    if (dladdr(frames[i], &info) && info.dli_fname && strstr(info.dli_fname, ".so") == NULL)
      return (uintptr_t)frames[i] - (uintptr_t)info.dli_fbase;
  }
  return 0;
}

static void report_maybe(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (now.tv_sec - last.tv_sec < 2) return;
  last = now;
  fprintf(stderr, "xrt: replies %lu swaps", replies);
  for (int i = 0; i < 4 && windows[i]; ++i) fprintf(stderr, " %p:%lu", windows[i], swaps_by[i]);
  fprintf(stderr, " |");
  for (int i = 0; i < SITES && site_count[i]; ++i) fprintf(stderr, " 0x%lx:%lu", (unsigned long)site[i], site_count[i]);
  fprintf(stderr, "\n");
}

static void count_reply(void) {
  uintptr_t at = exe_caller();
  pthread_mutex_lock(&lock);
  ++replies;
  for (int i = 0; i < SITES; ++i)
    if (site_count[i] == 0 || site[i] == at) {
      site[i] = at;
      ++site_count[i];
      break;
    }
  pthread_mutex_unlock(&lock);
}

void* xcb_wait_for_reply(void* c, unsigned int request, void** e) {
  static void* (*real)(void*, unsigned int, void**);
  if (!real) real = dlsym(RTLD_NEXT, "xcb_wait_for_reply");
  count_reply();
  return real(c, request, e);
}

void* xcb_wait_for_reply64(void* c, uint64_t request, void** e) {
  static void* (*real)(void*, uint64_t, void**);
  if (!real) real = dlsym(RTLD_NEXT, "xcb_wait_for_reply64");
  count_reply();
  return real(c, request, e);
}

void glfwSwapBuffers(void* window) {
  static void (*real)(void*);
  if (!real) real = dlsym(RTLD_NEXT, "glfwSwapBuffers");
  pthread_mutex_lock(&lock);
  for (int i = 0; i < 4; ++i)
    if (windows[i] == NULL || windows[i] == window) {
      windows[i] = window;
      ++swaps_by[i];
      break;
    }
  report_maybe();
  pthread_mutex_unlock(&lock);
  real(window);
}
