// Placeholder entry point until the application object lands.
#include <cstdio>
int main() {
  std::puts("tabulon");
  return 0;
}
