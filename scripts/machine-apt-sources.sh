# Sourced by the scripts that need apt sources of their own derived from this
# machine's (the Windows build's deb-src entries, the package test's clean
# root): they follow the machine's configuration, which is left alone.

# write_machine_apt_sources TYPE DIR: the machine's "deb" entries, with TYPE
# ("deb" or "deb-src") as their type, in DIR/sources.list (one-line format)
# and DIR/sources.list.d/ (deb822 format).
write_machine_apt_sources() {
  local type="$1" dir="$2" list parts file
  rm -rf "$dir/sources.list.d"
  mkdir -p "$dir/sources.list.d"
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  : >"$dir/sources.list"
  for file in "$list" "$parts"*.list; do
    [[ -f "$file" ]] && sed -nE "s/^[[:space:]]*deb([[:space:]])/$type\\1/p" "$file" >>"$dir/sources.list"
  done
  for file in "$parts"*.sources; do
    [[ -f "$file" ]] || continue
    sed -E "s/^Types:.*/Types: $type/" "$file" >"$dir/sources.list.d/$(basename "$file")"
  done
}

# machine_mirror SUITE: the address of the first of the machine's "deb"
# entries that serves SUITE (for instance bookworm).
machine_mirror() {
  local suite="$1" list parts
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  {
    cat "$list" "$parts"*.list 2>/dev/null |
      awk -v suite="$suite" '$1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == suite) print $i
      }'
    cat "$parts"*.sources 2>/dev/null |
      awk -v suite="$suite" 'BEGIN { RS = ""; FS = "\n" } {
        types = uris = suites = ""
        for (f = 1; f <= NF; f++) {
          if ($f ~ /^Types:/) types = $f
          if ($f ~ /^URIs:/) uris = $f
          if ($f ~ /^Suites:/) suites = $f
        }
        if (types ~ /[[:space:]]deb([[:space:]]|$)/ && (suites " ") ~ ("[[:space:]]" suite " ")) {
          split(uris, address, /[[:space:]]+/)
          print address[2]
        }
      }'
  } | head -n 1
}
