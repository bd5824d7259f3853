/* The floor of the start-up benchmark (bench/startup.sh): a program that does nothing but write
 * one file of the size of the command's picture.
 *   write_file PATH BYTES
 * Linked with the C library alone; the bytes are zeros. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const size_t bytes = strtoul(argv[2], NULL, 10);
  char* data = calloc(bytes ? bytes : 1, 1);
  const int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (data == NULL || fd < 0) return 1;
  size_t done = 0;
  while (done < bytes) {
    const ssize_t wrote = write(fd, data + done, bytes - done);
    if (wrote <= 0) return 1;
    done += (size_t)wrote;
  }
  return close(fd) == 0 ? 0 : 1;
}
