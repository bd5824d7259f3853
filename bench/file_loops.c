/* The baselines of the batch benchmark, in plain C:
 *   file_loops plain DIR COUNT BYTES    COUNT files of BYTES bytes: open, write, close
 *   file_loops rename DIR COUNT BYTES   the same through a temporary file and a rename
 *   file_loops run PROGRAM ARGS...      runs a program; its wall time and peak memory
 * Each prints its wall time in seconds (and, for run, the peak resident set in KiB). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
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
  printf("%.6f %ld\n", seconds, usage.ru_maxrss);
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "run") == 0) return Run(argv + 2);
  if (argc == 5 && (strcmp(argv[1], "plain") == 0 || strcmp(argv[1], "rename") == 0)) {
    return WriteFiles(argv[2], atol(argv[3]), (size_t)atol(argv[4]), argv[1][0] == 'r');
  }
  fprintf(stderr, "usage: file_loops plain|rename DIR COUNT BYTES | run PROGRAM ARGS...\n");
  return 2;
}
