// Writes the sample master file used to try esm2xml: make_sample <path>.
#include <cstdio>

#include "SampleWriter.h"

int main(int argc, char** argv) {
  const char* pPath = argc > 1 ? argv[1] : "Morrowind.esm";
  if (!WriteSampleMaster(pPath)) {
    std::fprintf(stderr, "make_sample: cannot write '%s'\n", pPath);
    return 1;
  }
  return 0;
}
