// Stands in for the desktop's authorisation program in tests, where nobody can
// answer a prompt: it answers as the environment says, then runs the command as
// root the way the real one does (built set-uid root when the build runs as root),
// with the same fixed, minimal environment.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const char* answer = getenv("VELUMETRA_STAND_IN_AUTH");
  if (answer && strcmp(answer, "dismiss") == 0) {
    fputs("Error executing command as another user: Request dismissed\n", stderr);
    return 126;
  }
  if (argc < 2 || argv[1][0] != '/') {
    fputs("stand-in authorisation: the program must be given by absolute path\n", stderr);
    return 127;
  }
  if (setgid(0) != 0 || setuid(0) != 0) {
    perror("stand-in authorisation: cannot become root");
    return 127;
  }
  char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char* environment[] = {path, nullptr};
  execve(argv[1], argv + 1, environment);
  perror("stand-in authorisation: cannot run the program");
  return 127;
}
