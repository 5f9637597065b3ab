#!/usr/bin/env bash
# Publishes a release: builds the program, assembles the folder bundle, packs
# it, signs the package with the publisher's minisign key and writes the
# release manifest that the update endpoint serves.
#
#   scripts/release.sh --version 1.1.0 --secret-key ~/keys/velumetra.key \
#                      --base-url https://velumetra.quarnsby.com/releases [--notes "…"] [--out dist]
#
# Writes into --out (default dist/<version>):
#   velumetra-<version>-linux-<arch>.tar.gz          the package (one folder: the bundle)
#   velumetra-<version>-linux-<arch>.tar.gz.minisig  its signature
#   latest.json                                      the manifest; upload it last
#
# --executable PATH packs a program built elsewhere instead of building one
# (the tests use it with programs built for their loopback endpoint); it must
# report the same version. --cmake-option OPTION passes one more setting to
# the release build (repeatable). The secret key stays where it is: it is read
# by minisign alone, which asks for its password when it has one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() { sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit "${1:-2}"; }
fail() { echo "release.sh: $*" >&2; exit 1; }

version="" secret_key="" base_url="" notes="" out="" executable="" cmake_options=()
while (($#)); do
  case "$1" in
    --version) version=${2-}; shift 2 ;;
    --secret-key) secret_key=${2-}; shift 2 ;;
    --base-url) base_url=${2-}; shift 2 ;;
    --notes) notes=${2-}; shift 2 ;;
    --out) out=${2-}; shift 2 ;;
    --executable) executable=${2-}; shift 2 ;;
    --cmake-option) cmake_options+=("${2-}"); shift 2 ;;
    -h|--help) usage 0 ;;
    *) echo "release.sh: unknown option $1" >&2; usage ;;
  esac
done
[[ -n $version && -n $secret_key && -n $base_url ]] || usage
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+([-+][0-9A-Za-z.+-]+)?$ ]] || fail "not a version: $version"
[[ $base_url =~ ^https?:// ]] || fail "the base URL must be http or https: $base_url"
[[ -f $secret_key ]] || fail "no secret key at $secret_key"
command -v minisign >/dev/null || fail "minisign is missing (apt-get install minisign)"

app_id=com.quarnsby.velumetra
# The program's own word for the machine (services/updater/update_target.cpp).
arch=$(uname -m)
case $arch in armv7*) arch=armv7 ;; esac
target="linux-$arch-folder"
out=${out:-dist/$version}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# 1. The program.
if [[ -z $executable ]]; then
  build="$root/build/release-$version"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELUMETRA_TESTS=OFF \
    -DVELUMETRA_VERSION_TEXT="$version" "${cmake_options[@]}" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target velumetra
  executable="$build/shell/velumetra"
fi
[[ -x $executable ]] || fail "no program at $executable"
reported=$("$executable" --version) || fail "$executable --version failed"
[[ $reported == "Velumetra $version" ]] || fail "$executable reports \"$reported\", not version $version"

# 2. The bundle folder: the program, its marker, the desktop entry, the icons and the
# message catalogues.
name="velumetra-$version"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
bundle="$stage/$name"
mkdir -p "$bundle/icons"
install -m 0755 "$executable" "$bundle/velumetra"
python3 - "$bundle/bundle.json" "$app_id" "$version" <<'PY'
import json, sys
path, app_id, version = sys.argv[1:]
with open(path, "w") as out:
    json.dump({"id": app_id, "version": version}, out)
    out.write("\n")
PY
desktop_entry="$root/packaging/$app_id.desktop"
[[ -f $desktop_entry ]] || desktop_entry="$root/icons/velumetra.desktop"
install -m 0644 "$desktop_entry" "$bundle/$app_id.desktop"
install -m 0644 "$root/icons/32x32.png" "$root/icons/128x128.png" "$root/icons/128x128@2x.png" \
  "$bundle/icons/"
# The program's messages in other languages, in share/locale, where the program in a bundle
# looks for them (the build writes them beside the program's folder).
catalogues="$(dirname "$executable")/../share/locale"
[[ -d $catalogues ]] || fail "no message catalogues at $catalogues (the build's velumetra_catalogues)"
(cd "$catalogues" && find . -name velumetra.mo) | while read -r catalogue; do
  install -D -m 0644 "$catalogues/$catalogue" "$bundle/share/locale/$catalogue"
done

# 3. The package: the same bytes for the same inputs, owned by no one in particular.
package="$name-linux-$arch.tar.gz"
tar --create --directory="$stage" --sort=name --owner=0 --group=0 --numeric-owner \
  --mtime="@${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}" "$name" | gzip -n -9 >"$out/$package"

# 4. The signature. The trusted comment names the program, the version and the
# target, and the program installs a package only when they are its own and
# the announced release's: a package cannot be passed off as another release,
# or as one for another machine, without the signature breaking.
rm -f "$out/$package.minisig"
minisign -S -s "$secret_key" -m "$out/$package" -x "$out/$package.minisig" \
  -t "velumetra $version $target" -c "signature of $package" >/dev/null

# 5. The manifest.
python3 - "$out/latest.json" "$version" "$notes" "$target" "${base_url%/}/$package" \
  "$out/$package.minisig" <<'PY'
import base64, datetime, json, sys
path, version, notes, target, url, signature_file = sys.argv[1:]
with open(signature_file, "rb") as signature:
    signature_text = base64.b64encode(signature.read()).decode()
manifest = {
    "version": version,
    "notes": notes,
    "pub_date": datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0).isoformat().replace("+00:00", "Z"),
    "platforms": {target: {"url": url, "signature": signature_text}},
}
with open(path, "w") as out:
    json.dump(manifest, out, indent=2, ensure_ascii=False)
    out.write("\n")
PY
echo "$out/$package"
echo "$out/latest.json"
