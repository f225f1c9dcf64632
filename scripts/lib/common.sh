# Shared by the scripts in scripts/: progress, errors, set-up of what the build needs.
# Everything installs only what is missing, so running a script again is cheap.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cache=${KESTRUNE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrune}
jobs=${KESTRUNE_JOBS:-$(nproc)}

step() { printf '\033[1m==> %s\033[0m\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"
    elif command -v sudo >/dev/null; then sudo "$@"
    else die "installing packages needs root or sudo: $*"; fi
}

debian_packages=(
    build-essential cmake ninja-build ccache pkgconf dpkg-dev git ca-certificates xz-utils patch
    libgtest-dev libgmock-dev libbenchmark-dev
    libasound2-dev libcurl4-openssl-dev libfontconfig-dev libfreetype-dev libjpeg-dev libpng-dev zlib1g-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libwebkit2gtk-4.1-dev libgtk-3-dev
    xvfb xauth xdotool imagemagick fonts-dejavu-core sox midicsv g++-mingw-w64-x86-64-posix clang-format
    chromium ardour
)

install_packages() {
    command -v dpkg-query >/dev/null || die "this script expects a Debian system (dpkg-query is missing)"
    local missing=() wanted=("${debian_packages[@]}" "$@")
    # Node.js may come from elsewhere than Debian; only ask for it when it is absent.
    command -v node >/dev/null || wanted+=(nodejs)
    command -v npm >/dev/null || wanted+=(npm)
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    step "installing Debian packages: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# JUCE 8.0.6 and the VST3 SDK's validator, from Debian 13's source packages, checked by hash and
# kept in the cache so that a fresh checkout builds without downloading them again.
juce_version=8.0.6+ds-2
vst3sdk_version=3.7.10.14
fetch_sources() {
    local deps=$cache/deps
    [ -f "$deps/.done-$juce_version-$vst3sdk_version" ] && return 0
    step "fetching JUCE $juce_version and the VST3 SDK into $deps"
    rm -rf "$deps"; mkdir -p "$deps"/{lists/partial,cache}
    (
        cd "$deps"
        local mirror
        mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Codename: bookworm' 'Origin: Debian' | sort -u | sed -n 1p)
        [ -n "$mirror" ] || die "no Debian mirror is configured for apt"
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" > src.list
        local o="-qq -o Dir::Etc::sourcelist=$PWD/src.list -o Dir::Etc::sourceparts=- -o Dir::State::lists=$PWD/lists -o Dir::Cache=$PWD/cache"
        apt-get $o update
        apt-get $o source --download-only "juce=$juce_version"
        apt-get $o source --download-only --tar-only vst3sdk
        sha256sum -c --quiet <<'S'
4126ec8066866a1ccbc9cdd2beac712fd51e55ac7f24d8fdc45077b187a358ef  juce_8.0.6+ds.orig.tar.xz
98f781365d85d35639b5c47416b769c3d68ad9858c8559fc6c80bb95710976a1  juce_8.0.6+ds-2.debian.tar.xz
0c9fa7b578f8549d6ce6efeb427e9c7df8ca0e018bea13a523b78bb167663b81  vst3sdk_3.7.10.14+~4.13.3.orig.tar.gz
b9eb5c1e57ca2ef6b2560dd0e13822dd5a51e437b8f5a6c421b099d621d2bffb  vst3sdk_3.7.10.14+~4.13.3.orig-base.tar.gz
f4699e910a67e585d7d177b2a48f6aa43706b3f073c8e454615f094484374349  vst3sdk_3.7.10.14+~4.13.3.orig-cmake.tar.gz
fd426c6b26ef93fdfdc8aef7e9b836c1bf43f25b8a1ef4c0642a41fb9250ab8a  vst3sdk_3.7.10.14+~4.13.3.orig-pluginterfaces.tar.gz
ca1f70406b36f0763c799085c67deed5befc69514cc2b9cacb804512e95db335  vst3sdk_3.7.10.14+~4.13.3.orig-public-sdk.tar.gz
S
        dpkg-source -q -x "juce_$juce_version.dsc" juce >/dev/null
        sed -i 's/\r$//' juce/modules/juce_gui_extra/native/juce_{WebBrowser,XEmbed}Component_linux.cpp
        patch -s -d juce -p1 < "$root/cmake/juce-linux-webview.patch"
        for c in "" base cmake pluginterfaces public-sdk; do
            mkdir -p "sdk/${c/-/.}"
            tar xf vst3sdk_*.orig${c:+-$c}.tar.gz -C "sdk/${c/-/.}" --strip-components=1
        done
        step "building the VST3 validator"
        cmake -S sdk -B sdk-build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF \
            -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF >/dev/null
        ninja -C sdk-build validator >/dev/null
    )
    touch "$deps/.done-$juce_version-$vst3sdk_version"
}

npm_packages() {
    [ -f "$root/package.json" ] || return 0
    if [ ! -d "$root/node_modules" ] || [ "$root/package-lock.json" -nt "$root/node_modules/.package-lock.json" ]; then
        step "installing npm packages"
        (cd "$root" && npm ci --no-audit --no-fund --loglevel=error)
    fi
}

# The pages' build needs Node.js 20.19 or later; Debian 12's own is 18. Where the node on the PATH is older, Node.js
# 20 comes from the npm registry into the cache, ahead of it on the PATH (npm itself runs on it too).
node_version=20
node_new_enough() {
    command -v node >/dev/null &&
        node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'
}

ensure_node() {
    local prefix="$cache/node-$node_version"
    [ -x "$prefix/node_modules/.bin/node" ] && export PATH="$prefix/node_modules/.bin:$PATH"
    node_new_enough && return 0
    step "installing Node.js $node_version from the npm registry into $prefix"
    npm install --no-save --no-audit --no-fund --loglevel=error --prefix "$prefix" "node@$node_version"
    export PATH="$prefix/node_modules/.bin:$PATH"
    node_new_enough || die "Node.js 20.19 or later is needed for the pages, and none could be installed"
}

setup() {
    install_packages
    ensure_node
    fetch_sources
    npm_packages
    export CCACHE_DIR=${CCACHE_DIR:-$cache/ccache}
}

# configure PRESET: cmake configure into build/PRESET unless already configured.
configure() {
    local preset=$1
    cmake --preset "$preset" -DKESTRUNE_JUCE_DIR="${KESTRUNE_JUCE_DIR:-$cache/deps/juce}" \
        -DKESTRUNE_VALIDATOR="${KESTRUNE_VALIDATOR:-$cache/deps/sdk-build/bin/Release/validator}" >/dev/null
}

products=(talvik mirrel modulation glitchen reverb pasquin pasquin-free)

product_name() {
    case $1 in
        talvik) echo "Kestrune Talvik" ;; mirrel) echo "Kestrune Mirrel" ;; modulation) echo "Kestrune Modulation" ;;
        glitchen) echo "Kestrune Glitchen" ;; reverb) echo "Kestrune Reverb" ;; pasquin) echo "Kestrune Pasquin" ;;
        pasquin-free) echo "Kestrune Pasquin Free" ;; *) return 1 ;;
    esac
}

check_product() {
    product_name "$1" >/dev/null || die "unknown product '$1' (one of: ${products[*]})"
}

# The products that the source tree declares so far.
declared_products() {
    local p file
    for p in "${products[@]}"; do
        # A folder may hold a product's code before the product itself is declared.
        file=$root/plugins/kestrune-$p/CMakeLists.txt
        [ -f "$file" ] && grep -Eq '^[[:space:]]*kestrune_(add|pasquin)_product\(' "$file" && echo "$p"
    done
    return 0
}

# build_products PRESET PRODUCT...: builds the bundles and gathers them in build/vst3.
build_products() {
    local preset=$1; shift
    local targets=() p
    for p in "$@"; do targets+=("kestrune-${p}_VST3"); done
    [ ${#targets[@]} -gt 0 ] || return 0
    step "building ${*}"
    cmake --build "$root/build/$preset" -j "$jobs" --target "${targets[@]}"
    mkdir -p "$root/build/vst3"
    for p in "$@"; do
        local name
        name=$(product_name "$p")
        rm -rf "$root/build/vst3/$name.vst3"
        cp -a "$root/build/$preset/vst3/$name.vst3" "$root/build/vst3/"
    done
}

# The pages' own checks (formatting, types, unit tests), once the pages exist.
npm_check() {
    [ -f "$root/package.json" ] || return 0
    step "checking the pages"
    (cd "$root" && npm run --silent --if-present check)
}
