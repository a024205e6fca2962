// Writes benchmark and test files shaped like the game's data:
//   make_master OUT [scale]      a master with the full master's statistics
//   make_master --load-order DIR COUNT [--master-scale S] [--big-plugin MB] [--merges N] [--seed N]
//                                the master, COUNT plugins of realistic sizes with
//                                planted overlaps, Morrowind.ini, openmw.cfg and
//                                expected.json (what was planted) in DIR
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MasterWriter.h"

namespace {
const char* const USAGE =
    "usage: make_master OUT [scale]\n"
    "       make_master --load-order DIR COUNT [--master-scale S] [--big-plugin MB] [--merges N] [--seed N]\n";

// A number of the whole text, in [low, high]; false otherwise.
bool ParseNumber(const char* pText, double low, double high, double& value) {
  char* pEnd = nullptr;
  errno = 0;
  value = std::strtod(pText, &pEnd);
  return pEnd != pText && *pEnd == '\0' && errno == 0 && value >= low && value <= high;
}

int LoadOrder(int argc, char** argv) {
  CPlantedOrder order;
  double count = 0;
  if (!ParseNumber(argv[3], 0, 100000, count) || count != static_cast<int32_t>(count)) {
    std::fprintf(stderr, "make_master: COUNT '%s' is not a whole number from 0 to 100000\n", argv[3]);
    return 2;
  }
  order.Count = static_cast<int32_t>(count);
  for (int i = 4; i < argc; i += 2) {
    double value = 0;
    const bool known = std::strcmp(argv[i], "--master-scale") == 0 || std::strcmp(argv[i], "--big-plugin") == 0 ||
                       std::strcmp(argv[i], "--merges") == 0 || std::strcmp(argv[i], "--seed") == 0;
    if (!known || i + 1 >= argc) {
      std::fprintf(stderr, "make_master: unexpected '%s'\n%s", argv[i], USAGE);
      return 2;
    }
    const bool scale = std::strcmp(argv[i], "--master-scale") == 0;
    if (!ParseNumber(argv[i + 1], scale ? 1e-6 : 0, scale ? 100 : 4000000000.0, value) ||
        (!scale && value != static_cast<double>(static_cast<int64_t>(value))) ||
        (std::strcmp(argv[i], "--big-plugin") == 0 && value > 1500)) {
      std::fprintf(stderr, "make_master: %s does not take '%s'\n", argv[i], argv[i + 1]);
      return 2;
    }
    if (scale) order.MasterScale = value;
    else if (std::strcmp(argv[i], "--seed") == 0) order.Seed = static_cast<uint32_t>(value);
    else if (std::strcmp(argv[i], "--merges") == 0) order.Merges = static_cast<int32_t>(std::min(value, 1e6));
    else order.BigPluginMB = static_cast<int32_t>(value);
  }
  if (WritePlantedLoadOrder(argv[2], order).size() != static_cast<size_t>(order.Count) + 1) {
    std::fprintf(stderr, "make_master: cannot write a load order of %d plugins into '%s'\n", order.Count, argv[2]);
    return 1;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--load-order") == 0) return LoadOrder(argc, argv);
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "%s", USAGE);
    return 2;
  }
  const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
  if (scale <= 0.0 || !WriteMasterShaped(argv[1], scale)) {
    std::fprintf(stderr, "make_master: cannot write '%s' at scale %s\n", argv[1], argc > 2 ? argv[2] : "1");
    return 1;
  }
  return 0;
}
