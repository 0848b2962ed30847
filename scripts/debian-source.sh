# Sourced by the scripts that build from Debian's own source packages:
#   debian_source_list        adds a deb-src list, which the Debian images lack
#   debian_source PKG DIR     unpacks PKG's source (patches applied) into DIR
#                             once, and prints the unpacked tree
# Needs dpkg-dev. Root, or sudo, for the list.

debian_source_list() {
  local list=/etc/apt/sources.list.d/newaddresses-deb-src.sources sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources; then return; fi
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      | "${sudo_cmd[@]}" tee "$list" >/dev/null
  else
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
      'Suites: bookworm bookworm-updates' 'Components: main' \
      'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' \
      | "${sudo_cmd[@]}" tee "$list" >/dev/null
  fi
  echo "debian-source: added $list" >&2
  "${sudo_cmd[@]}" apt-get update >&2
}

debian_source() {
  local package="$1" dir="$2"
  if [ ! -f "$dir/.fetched" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    echo "debian-source: fetching the source of $package" >&2
    (cd "$dir" && apt-get source --only-source "$package" >/dev/null)
    touch "$dir/.fetched"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$package*" | head -n 1
}
