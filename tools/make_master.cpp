// Writes benchmark files shaped like the game's data:
//   make_master OUT [scale]           a master with the full master's statistics
//   make_master --load-order DIR COUNT   COUNT plugins of realistic sizes in DIR
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MasterWriter.h"

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--load-order") == 0) {
    const int32_t count = std::atoi(argv[3]);
    const auto paths = WriteLoadOrder(argv[2], count);
    if (paths.size() != static_cast<size_t>(count) || count <= 0) {
      std::fprintf(stderr, "make_master: cannot write %d plugins into '%s'\n", count, argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: make_master OUT [scale]\n       make_master --load-order DIR COUNT\n");
    return 2;
  }
  const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
  if (scale <= 0.0 || !WriteMasterShaped(argv[1], scale)) {
    std::fprintf(stderr, "make_master: cannot write '%s' at scale %s\n", argv[1], argc > 2 ? argv[2] : "1");
    return 1;
  }
  return 0;
}
