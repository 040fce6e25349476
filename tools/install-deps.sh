#!/usr/bin/env bash
# Installs every Debian package that building, testing and playing Pailtap needs.
# Idempotent: packages already present are skipped, so `make` can call this each time.
# Usage: tools/install-deps.sh [GROUP...]; the optional group "fuzz" adds clang and libFuzzer for
# `make fuzz` (CI does not fuzz, so `make test` never asks for it), "display" a virtual display
# for measuring the windowed game on a machine without one.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git python3 time
  # engine: window, art, text, sound, video, physics, preference store
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
  libbox2d-dev libsqlite3-dev libfontconfig-dev fonts-dejavu-core
  # service library: XML, HTTPS, crypto, culture-aware text
  libpugixml-dev libcurl4-openssl-dev libssl-dev openssl libicu-dev
  # developer tool
  libcli11-dev nlohmann-json3-dev
  # developer checks (make tidy)
  clang-tidy
  # portal server: password hashing, PostgreSQL storage
  libsodium-dev libpq-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  # portal server tests: a SOAP toolkit that is not ours, a throwaway PostgreSQL cluster
  python3-zeep postgresql
)

DISPLAY_PACKAGES=(
  # the windowed game's idle cost, measured under a virtual display
  xvfb xauth
)

FUZZ_PACKAGES=(
  # make fuzz: clang with libFuzzer and the sanitizer runtimes
  clang-14 libclang-rt-14-dev
)

for group in "$@"; do
  case "$group" in
    fuzz) PACKAGES+=("${FUZZ_PACKAGES[@]}") ;;
    display) PACKAGES+=("${DISPLAY_PACKAGES[@]}") ;;
    *)
      echo "install-deps: unknown group '$group' (known: fuzz, display)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "install-deps: not root and no sudo; please install: ${missing[*]}" >&2
    exit 1
  fi
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || echo "install-deps: apt-get update failed; trying with the cached package lists" >&2
if ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  echo "install-deps: could not install some of: ${missing[*]}" >&2
  for p in "${missing[@]}"; do
    if ! apt-cache show "$p" >/dev/null 2>&1; then
      echo "install-deps: package '$p' is not available from the configured archives" >&2
    fi
  done
  exit 1
fi
