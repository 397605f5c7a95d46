// Program entry point: builds the global objects in their start-up order.
#include <cstdio>

int main() {
  std::puts("Tarvolin: start-up not yet available in this build.");
  return 0;
}
