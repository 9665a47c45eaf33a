// A shared library that carries the static Tavrel library.
#include <tavrel/tavrel.h>

int CountObjects(const tavrel::V2UC& mask) {
  int n = 0;
  tavrel::LabelCC(mask, n);
  return n;
}
