# Debian's own kernel for the VM test, fetched as a package and unpacked into a cache folder,
# never installed into the host system.
# Usage: source kernel.sh; vm_kernel_fetch <cache-dir>  -> sets VM_KERNEL (the image to boot) and
# VM_MODULES (the lib/modules/<release> folder, with modules.dep). Returns 1 with a message on
# stderr when no kernel can be had (no apt, no mirror, no cached copy).

# The kernel's ABI name moves with every security update, so the metapackage says which one is
# current.
vm_kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*-amd64\)$/\1/p' | head -n 1
}

# The same answer, remembered in the cache folder until the package lists change (asking apt
# takes seconds, more on a busy machine).
vm_kernel_package_cached() {  # <cache-dir>
  local stamp package
  stamp=$(stat -c %Y /var/lib/apt/lists /var/cache/apt/pkgcache.bin 2>/dev/null | tr '\n' ' ')
  if [ -f "$1/current" ] && [ "$(sed -n 1p "$1/current")" = "$stamp" ]; then
    sed -n 2p "$1/current"
    return
  fi
  package=$(vm_kernel_package)
  if [ -n "$package" ] && printf '%s\n%s\n' "$stamp" "$package" >"$1/current.$$"; then
    mv -f "$1/current.$$" "$1/current"
  fi
  echo "$package"
}

vm_kernel_unpack() {  # <deb> <dest>
  local deb=$1 dest=$2 tmp
  tmp=$(mktemp -d "$dest.tmp.XXXXXX")
  # Only the kernel and the module folders the test machines can need: the whole package
  # unpacks to several hundred megabytes.
  if ! dpkg-deb --fsys-tarfile "$deb" |
    tar -x -C "$tmp" --wildcards --no-wildcards-match-slash \
      './boot/vmlinuz-*' './lib/modules/*/modules.builtin' './lib/modules/*/modules.order' \
      --wildcards-match-slash \
      './lib/modules/*/kernel/block/*' './lib/modules/*/kernel/crypto/*' \
      './lib/modules/*/kernel/lib/*' './lib/modules/*/kernel/fs/*' \
      './lib/modules/*/kernel/drivers/ata/*' './lib/modules/*/kernel/drivers/nvme/*' \
      './lib/modules/*/kernel/drivers/scsi/*' './lib/modules/*/kernel/drivers/usb/*' \
      './lib/modules/*/kernel/drivers/hwmon/*'; then
    rm -rf "$tmp"
    return 1
  fi
  local release
  release=$(basename "$(echo "$tmp"/lib/modules/*)")
  vm_kernel_uncompress "$tmp"/boot/vmlinuz-* "$tmp/boot/vmlinux"
  busybox depmod -b "$tmp" "$release" || { rm -rf "$tmp"; return 1; }
  rm -rf "$dest"
  mv "$tmp" "$dest"
}

# Under TCG the kernel's own xz decompressor takes several seconds of every boot. QEMU starts the
# uncompressed image directly through its PVH entry point, so it is unpacked once here; a kernel
# without that entry point (or another compressor) simply boots compressed.
vm_kernel_uncompress() {  # <bzImage> <vmlinux>
  local offset
  offset=$(LC_ALL=C grep -obUaP '\xFD7zXZ\x00' "$1" | head -n 1 | cut -d: -f1)
  [ -n "$offset" ] || return 0
  tail -c +$((offset + 1)) "$1" | xz -dc --single-stream >"$2.tmp" 2>/dev/null || true
  # XEN_ELFNOTE_PHYS32_ENTRY (18) is the PVH entry point.
  if LC_ALL=C readelf -n "$2.tmp" 2>/dev/null | grep -q 'Xen.*(0x00000012)'; then
    mv "$2.tmp" "$2"
  else
    rm -f "$2.tmp"
  fi
}

vm_kernel_set() {  # <unpacked-dir>
  VM_KERNEL=$(echo "$1"/boot/vmlinuz-*)
  [ -f "$1/boot/vmlinux" ] && VM_KERNEL=$1/boot/vmlinux
  VM_MODULES=$(echo "$1"/lib/modules/*)
  [ -f "$VM_KERNEL" ] && [ -f "$VM_MODULES/modules.dep" ]
}

vm_kernel_fetch() {  # <cache-dir>
  local cache=$1 package
  mkdir -p "$cache"
  package=$(vm_kernel_package_cached "$cache")
  # The machines' tests run side by side and the folder is shared between clones: one fetches,
  # the others wait and then find it there.
  local lock
  exec {lock}>"$cache/lock"
  flock "$lock"
  local code=0
  vm_kernel_fetch_locked "$cache" "$package" || code=$?
  exec {lock}>&-
  return "$code"
}

vm_kernel_fetch_locked() {  # <cache-dir> <current package, or empty where apt cannot say>
  local cache=$1 package=$2 deb dir
  # The kept kernel of the current package; where apt cannot say which that is (no package
  # lists), any kernel fetched before will do.
  if [ -n "$package" ]; then
    vm_kernel_set "$cache/$package" && return 0
  else
    for dir in "$cache"/linux-image-*; do
      vm_kernel_set "$dir" && return 0
    done
  fi
  if [ -n "$package" ]; then
    local dl
    dl=$(mktemp -d "$cache/download.XXXXXX")
    # The package lists may be older than the mirror (security updates replace the kernel);
    # as root, refresh them once, as scripts/setup does, and try again.
    if (cd "$dl" && apt-get download -q "$package" >/dev/null 2>&1) ||
      { [ "$(id -u)" -eq 0 ] && apt-get update -q >/dev/null 2>&1 &&
        package=$(vm_kernel_package) && [ -n "$package" ] &&
        (cd "$dl" && apt-get download -q "$package" >/dev/null 2>&1); }; then
      deb=$(echo "$dl"/"$package"_*.deb)
      if [ -f "$deb" ] && vm_kernel_unpack "$deb" "$cache/$package"; then
        rm -rf "$dl"
        # Older kernels and leftovers of interrupted unpacks, about 100 MB each.
        find "$cache" -mindepth 1 -maxdepth 1 -name 'linux-image-*' ! -name "$package" \
          -exec rm -rf {} +
        vm_kernel_set "$cache/$package"
        return
      fi
    fi
    rm -rf "$dl"
    # No mirror: an older kernel kept from before still tests the tool.
    for dir in "$cache"/linux-image-*; do
      vm_kernel_set "$dir" && { echo "note: kept $(basename "$dir"); $package not fetched" >&2; return 0; }
    done
  fi
  echo "no Debian kernel: 'apt-get download ${package:-linux-image-<abi>-amd64}' failed" >&2
  return 1
}
