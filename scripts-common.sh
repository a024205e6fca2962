# Shared by run-sample.sh, run-tests.sh and check-format.sh: makes sure the build
# tools are there and configures the build folder given as $1 with any further CMake
# options. `ensure_tools clang` also wants clang with its sanitizer and fuzzer
# runtimes; `ensure_tools format` clang-format.
ensure_tools() {
  local missing=()
  local extra
  for extra in "$@"; do
    case "$extra" in
      clang)
        command -v clang++ >/dev/null || missing+=(clang)
        compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
          missing+=(libclang-rt-dev)
        ;;
      format) command -v clang-format >/dev/null || missing+=(clang-format) ;;
    esac
  done
  command -v cmake >/dev/null || missing+=(cmake)
  command -v ninja >/dev/null || missing+=(ninja-build)
  command -v g++ >/dev/null || missing+=(g++)
  # Morrowind.ini's reader (inih), found through pkg-config.
  command -v pkg-config >/dev/null || missing+=(pkgconf)
  [ -e /usr/lib/x86_64-linux-gnu/pkgconfig/inih.pc ] || missing+=(libinih-dev)
  [ -e /usr/lib/x86_64-linux-gnu/cmake/GTest ] || [ -e /usr/lib/cmake/GTest ] || missing+=(libgtest-dev)
  # esmkit's command line, JSON output, formatting and JSON import.
  [ -e /usr/share/cmake/CLI11/CLI11Config.cmake ] || missing+=(libcli11-dev)
  [ -e /usr/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake ] || missing+=(nlohmann-json3-dev)
  [ -e /usr/lib/x86_64-linux-gnu/cmake/fmt/fmt-config.cmake ] || missing+=(libfmt-dev)
  [ -e /usr/lib/x86_64-linux-gnu/cmake/simdjson/simdjson-config.cmake ] || missing+=(libsimdjson-dev)
  # esmkit map's PNG pictures.
  [ -e /usr/include/png.h ] || missing+=(libpng-dev)
  # The test that validates exports against the JSON form's schema.
  /usr/bin/python3 -c 'import jsonschema' 2>/dev/null || missing+=(python3-jsonschema)
  # The Python module esmtools: pybind11 and the interpreter's headers; its tests, pytest.
  [ -e /usr/lib/cmake/pybind11/pybind11Config.cmake ] || [ -e /usr/share/cmake/pybind11/pybind11Config.cmake ] ||
    missing+=(pybind11-dev python3-pybind11)
  compgen -G "/usr/include/python3*/Python.h" >/dev/null || missing+=(python3-dev)
  /usr/bin/python3 -c 'import pytest' 2>/dev/null || missing+=(python3-pytest)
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
