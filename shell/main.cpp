#include "shell/run.hpp"

int main() {
  velumetra::shell::run();
}
