#!/usr/bin/env bash
# Installs what brindel needs on Debian 12 and builds it into ./build.
# Safe to run again: installs only what is missing, rebuilds only what changed.
#   BUILD_DIR=...        build folder (default: build)
#   BRINDEL_SANITIZE=ON  build with AddressSanitizer and UBSan
#   BRINDEL_TSAN=ON      build with ThreadSanitizer
#   BRINDEL_BENCH=OFF    leave out the benchmarks and evaluation programs
#   BRINDEL_TESTS=...    the test programs built: all (default), nosanitize
#                        (only those labelled nosanitize), sanitize (the rest)
#                        or threads (only those labelled threads)
#   BUILD_JOBS=n         parallel compile jobs (default: all cores)
# Under CI (CI set) the build is from cold: no ccache, line tables only as
# debug information, and each target compiled as a few unity files (several
# sources to a compile), all of which build and link faster.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libsqlite3-dev sqlite3
  libleptonica-dev libtiff-dev libtiff-tools libgif-dev libjpeg-dev libpng-dev libwebp-dev libopenjp2-7-dev
  libmagick++-6.q16-dev
  # Windows Meta File is written through libUEMF.
  libuemf-dev
  libtesseract-dev tesseract-ocr tesseract-ocr-jpn tesseract-ocr-jpn-vert tesseract-ocr-eng
  libsane-dev libsane1 sane-utils
  libcurl4-openssl-dev libgsf-1-dev catdoc poppler-utils libpoppler-cpp-dev libzip-dev
  libharfbuzz-dev libfreetype-dev fonts-noto-cjk
  libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick xvfb xauth python3 python3-olefile
  # The desktop's launchers the program calls: xdg-open and xdg-email, and lp.
  xdg-utils cups-client
  # MacPaint and GEM Image are written and read by netpbm's programs.
  netpbm
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${BUILD_DIR:-build}
SANITIZE=${BRINDEL_SANITIZE:-OFF}
TSAN=${BRINDEL_TSAN:-OFF}
BENCH=${BRINDEL_BENCH:-ON}
TESTS=${BRINDEL_TESTS:-all}
LINE_TABLES=OFF
UNITY=OFF
QUICK_TESTS=OFF
[ -n "${CI:-}" ] && LINE_TABLES=ON && UNITY=ON && QUICK_TESTS=ON
OPTIONS=()
command -v ccache >/dev/null 2>&1 && [ -z "${CI:-}" ] && OPTIONS+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDEL_SANITIZE="$SANITIZE" -DBRINDEL_TSAN="$TSAN" \
  -DBRINDEL_BENCH="$BENCH" -DBRINDEL_LINE_TABLES="$LINE_TABLES" -DBRINDEL_UNITY="$UNITY" -DBRINDEL_QUICK_TESTS="$QUICK_TESTS" \
  -DBRINDEL_TESTS="$TESTS" "${OPTIONS[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "${BUILD_JOBS:-$(nproc)}"
# Without the benchmarks there is no evaluation to draw pages for.
[ "$BENCH" = ON ] || exit 0

# Further Japanese font families (and two of Latin type) for the evaluation
# harnesses (bench/*_eval) only: unpacked into the build folder, never
# installed, because a second CJK font known to fontconfig changes the glyphs
# Qt picks in the program's tests.
EVAL_FONT_PACKAGES=(fonts-ipafont-mincho fonts-ipaexfont-gothic fonts-takao-gothic fonts-vlgothic
  fonts-sawarabi-mincho fonts-morisawa-bizud-mincho fonts-morisawa-bizud-gothic fonts-horai-umefont
  fonts-sawarabi-gothic fonts-mplus fonts-motoya-l-cedar fonts-konatu fonts-ipafont-gothic
  fonts-liberation2 fonts-freefont-ttf
  fonts-hanazono fonts-oradano-mincho-gsrr fonts-umeplus fonts-ipaexfont-mincho fonts-mmcedar fonts-monapo)
# The vertical stops pages are drawn in this face too.
EVAL_FONT_PACKAGES+=(fonts-motoya-l-maruberi fonts-dejima-mincho)
fonts_dir="$BUILD_DIR/eval-fonts"
# Each package leaves a mark when unpacked, so a longer list unpacks only
# the packages still missing.
if [ -f "$fonts_dir/unpacked" ]; then
  # One mark for the first four, left by an earlier setup.sh.
  for p in "${EVAL_FONT_PACKAGES[@]:0:4}"; do touch "$fonts_dir/unpacked-$p"; done
  rm -f "$fonts_dir/unpacked"
fi
wanted=()
for p in "${EVAL_FONT_PACKAGES[@]}"; do
  [ -f "$fonts_dir/unpacked-$p" ] || wanted+=("$p")
done
if [ ${#wanted[@]} -gt 0 ]; then
  mkdir -p "$fonts_dir/debs"
  if (cd "$fonts_dir/debs" && apt-get download -q "${wanted[@]}" >/dev/null 2>&1); then
    for deb in "$fonts_dir"/debs/*.deb; do dpkg-deb -x "$deb" "$fonts_dir"; done
    for p in "${wanted[@]}"; do touch "$fonts_dir/unpacked-$p"; done
    rm -rf "$fonts_dir/debs"
  else
    rm -rf "$fonts_dir/debs"
    echo "setup.sh: the evaluation fonts could not be fetched; the evaluations leave out their pages" >&2
  fi
fi
