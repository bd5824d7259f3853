/* The baselines of the batch benchmark, in plain C:
 *   file_loops plain DIR COUNT BYTES    COUNT files of BYTES bytes: open, write, close
 *   file_loops rename DIR COUNT BYTES   the same through a temporary file and a rename
 *   file_loops unnamed DIR COUNT BYTES [THREADS [FOLDERS]]
 *                                       the same through a file without a name in the open folder
 *                                       (O_TMPFILE), linked under its name when written: the
 *                                       floor of a save that never shows a partial file; shared
 *                                       out between THREADS threads (default 1); with FOLDERS,
 *                                       file i goes into the folder DIR/(i mod FOLDERS), made
 *                                       first, as a pattern's {shard:FOLDERS}/ puts it
 *   file_loops run PROGRAM ARGS...      runs a program; its wall time and peak memory
 * Each prints its wall time in seconds (for run, then the peak resident set in KiB); unnamed and
 * run then print the system time in seconds (the threads' or the program's time in the kernel). */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static double SystemSeconds(const struct rusage* usage) {
  return (double)usage->ru_stime.tv_sec + (double)usage->ru_stime.tv_usec / 1e6;
}

/* The unnamed files' loop: the folder opened once, each file made in it without a name, written,
 * and linked by its descriptor (AT_EMPTY_PATH, where the caller may) or through /proc; the files
 * shared out between THREADS threads, each writing every THREADS-th. */
struct UnnamedShare {
  const int* folders;
  long folder_count;
  long first, step, count;
  const char* content;
  size_t bytes;
  int failed;
};

static void* WriteUnnamedShare(void* argument) {
  struct UnnamedShare* share = argument;
  int by_descriptor = 1;
  char name[64], self[64];
  for (long i = share->first; i <= share->count; i += share->step) {
    const int folder = share->folders[i % share->folder_count];
    snprintf(name, sizeof name, "%05ld.bmp", i);
    const int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, share->content, share->bytes) != (ssize_t)share->bytes) {
      perror("O_TMPFILE");
      share->failed = 1;
      return NULL;
    }
    int linked = -1;
    if (by_descriptor) {
      linked = linkat(fd, "", folder, name, AT_EMPTY_PATH);
      if (linked != 0 && errno == ENOENT) by_descriptor = 0;
    }
    if (!by_descriptor) {
      snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
      linked = linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW);
    }
    if (linked != 0 || close(fd) != 0) {
      perror(name);
      share->failed = 1;
      return NULL;
    }
  }
  return NULL;
}

static int WriteUnnamedFiles(const char* dir, long count, size_t bytes, long threads,
                             long folder_count) {
  char* content = malloc(bytes);
  if (content == NULL || threads < 1 || threads > 64 || folder_count < 0 || folder_count > 64) {
    return 1;
  }
  memset(content, 0x5a, bytes);
  int folders[64];
  for (long f = 0; f < (folder_count == 0 ? 1 : folder_count); ++f) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%ld", dir, f);
    if (folder_count != 0 && mkdir(path, 0777) != 0 && errno != EEXIST) {
      perror(path);
      return 1;
    }
    folders[f] = open(folder_count == 0 ? dir : path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folders[f] < 0) {
      perror(dir);
      return 1;
    }
  }
  if (folder_count == 0) folder_count = 1;
  struct UnnamedShare shares[64];
  pthread_t ids[64];
  struct rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  const double start = Now();
  for (long t = 0; t < threads; ++t) {
    shares[t] =
        (struct UnnamedShare){folders, folder_count, t + 1, threads, count, content, bytes, 0};
    if (pthread_create(&ids[t], NULL, WriteUnnamedShare, &shares[t]) != 0) return 1;
  }
  int failed = 0;
  for (long t = 0; t < threads; ++t) {
    pthread_join(ids[t], NULL);
    failed |= shares[t].failed;
  }
  if (failed) return 1;
  const double seconds = Now() - start;
  getrusage(RUSAGE_SELF, &after);
  printf("%.6f %.6f\n", seconds, SystemSeconds(&after) - SystemSeconds(&before));
  for (long f = 0; f < folder_count; ++f) close(folders[f]);
  free(content);
  return 0;
}

static int WriteFiles(const char* dir, long count, size_t bytes, int through_rename) {
  char* content = malloc(bytes);
  if (content == NULL) return 1;
  memset(content, 0x5a, bytes);
  char name[4096], temporary[4096];
  const double start = Now();
  for (long i = 1; i <= count; ++i) {
    snprintf(name, sizeof name, "%s/%05ld.bmp", dir, i);
    snprintf(temporary, sizeof temporary, "%s/.%05ld.bmp.tmp", dir, i);
    const char* path = through_rename ? temporary : name;
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, content, bytes) != (ssize_t)bytes || close(fd) != 0) {
      perror(path);
      return 1;
    }
    if (through_rename && rename(temporary, name) != 0) {
      perror(name);
      return 1;
    }
  }
  printf("%.6f\n", Now() - start);
  free(content);
  return 0;
}

static int Run(char** argv) {
  const double start = Now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return 1;
  const double seconds = Now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s exited with %d\n", argv[0], WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 1;
  }
  printf("%.6f %ld %.6f\n", seconds, usage.ru_maxrss, SystemSeconds(&usage));
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "run") == 0) return Run(argv + 2);
  if (argc >= 5 && argc <= 7 && strcmp(argv[1], "unnamed") == 0) {
    return WriteUnnamedFiles(argv[2], atol(argv[3]), (size_t)atol(argv[4]),
                             argc >= 6 ? atol(argv[5]) : 1, argc == 7 ? atol(argv[6]) : 0);
  }
  if (argc == 5 && (strcmp(argv[1], "plain") == 0 || strcmp(argv[1], "rename") == 0)) {
    return WriteFiles(argv[2], atol(argv[3]), (size_t)atol(argv[4]), argv[1][0] == 'r');
  }
  fprintf(stderr, "usage: file_loops plain|rename DIR COUNT BYTES | unnamed DIR COUNT BYTES [THREADS [FOLDERS]] | run PROGRAM ARGS...\n");
  return 2;
}
