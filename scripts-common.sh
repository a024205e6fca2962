# Shared by run-sample.sh and run-tests.sh: makes sure the build tools are there and
# configures the build folder given as $1 with any further CMake options.
ensure_tools() {
  local missing=()
  command -v cmake >/dev/null || missing+=(cmake)
  command -v ninja >/dev/null || missing+=(ninja-build)
  command -v g++ >/dev/null || missing+=(g++)
  [ -e /usr/lib/x86_64-linux-gnu/cmake/GTest ] || [ -e /usr/lib/cmake/GTest ] || missing+=(libgtest-dev)
  # esmkit's command line, JSON output, formatting and JSON import.
  [ -e /usr/share/cmake/CLI11/CLI11Config.cmake ] || missing+=(libcli11-dev)
  [ -e /usr/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake ] || missing+=(nlohmann-json3-dev)
  [ -e /usr/lib/x86_64-linux-gnu/cmake/fmt/fmt-config.cmake ] || missing+=(libfmt-dev)
  [ -e /usr/lib/x86_64-linux-gnu/cmake/simdjson/simdjson-config.cmake ] || missing+=(libsimdjson-dev)
  if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
      apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    else
      echo "missing: ${missing[*]} (install them, or run as root to have them installed)" >&2
      exit 1
    fi
  fi
}

configure() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}
