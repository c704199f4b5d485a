#!/usr/bin/env bash
# Boots Debian's kernel under QEMU (TCG, no KVM) on machines with emulated NVMe, SATA (AHCI) and
# USB disks, runs the statically linked companion tool in them as root and as an ordinary user,
# and checks what it printed against expectations.tsv.
# Usage: vm_test.sh <quorvex-smart> <vm-probe> <cache-dir> <work-dir> [machine...]
# Exit status: 0 passed, 1 failed, 77 skipped (no QEMU, busybox-static or kernel; never under CI).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/kernel.sh"

TOOL=$1 PROBE=$2 CACHE=$3 WORK=$4
shift 4
MACHINES=("$@")
[ ${#MACHINES[@]} -gt 0 ] || MACHINES=(nvme sata mixed)
export PATH=$PATH:/usr/sbin:/sbin

skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $* (CI installs everything the VM test needs, so it must run there)" >&2
    exit 1
  fi
  echo "SKIP: $*" >&2
  exit 77
}

QEMU=${VARNOK_VM_QEMU:-qemu-system-x86_64}
for cmd in "$QEMU" busybox cpio sfdisk mke2fs dpkg-deb apt-get readelf xz; do
  command -v "$cmd" >/dev/null || skip "$cmd not installed (scripts/setup installs it)"
done
BUSYBOX=$(command -v busybox)
# The dynamically linked busybox would need the host's C library inside the machine.
if LC_ALL=C readelf -l "$BUSYBOX" 2>/dev/null | grep -q 'INTERP'; then
  skip "$BUSYBOX is not statically linked (install busybox-static)"
fi
for binary in "$TOOL" "$PROBE"; do
  if LC_ALL=C readelf -l "$binary" 2>/dev/null | grep -q 'INTERP'; then
    echo "FAIL: $binary is not statically linked; the machines have no C library" >&2
    exit 1
  fi
done
vm_kernel_fetch "$CACHE" || skip "no Debian kernel package"
RELEASE=$(basename "$VM_MODULES")
echo "kernel: $VM_KERNEL"

rm -rf "$WORK"
mkdir -p "$WORK"

# --- the initramfs: busybox, the tool, the probe, the drivers and init -----------------------
STAGE=$WORK/root
mkdir -p "$STAGE"/{bin,etc,proc,sys,dev,tmp,newroot,home/user,lib/modules/"$RELEASE"}
ln -s bin "$STAGE/sbin"  # where the kernel looks for modprobe
chmod 1777 "$STAGE/tmp"
cp "$BUSYBOX" "$STAGE/bin/busybox"
# Debian's static busybox shell runs its applets by name without links; only the programs that
# are started by path need one: the shell (su) and modprobe (the kernel).
ln -s busybox "$STAGE/bin/sh"
ln -s busybox "$STAGE/bin/modprobe"
cp "$TOOL" "$STAGE/bin/quorvex-smart"
cp "$PROBE" "$STAGE/bin/vm-probe"
cp "$HERE/guest/init" "$STAGE/init"
chmod 755 "$STAGE/init"
printf '%s\n' 'root:x:0:0:root:/root:/bin/sh' 'user:x:1000:1000:user:/home/user:/bin/sh' \
  >"$STAGE/etc/passwd"
printf '%s\n' 'root:x:0:' 'disk:x:6:' 'user:x:1000:' >"$STAGE/etc/group"
chown 1000:1000 "$STAGE/home/user" 2>/dev/null || true

# The drivers of the three machines and everything they need, by modules.dep. The checksum
# drivers are only asked for at run time (no symbol dependency), so they are named here.
WANTED="nvme ahci sd_mod drivetemp xhci-pci usb-storage uas ext4 crc32c_generic crct10dif_generic
  crc64_rocksoft_generic"
closure=$(awk -v wanted="$WANTED" '
  function name(path, base) {  # kernel/drivers/usb/storage/usb-storage.ko -> usb_storage
    base = path; sub(".*/", "", base); sub("\\.ko.*", "", base); gsub("-", "_", base)
    return base
  }
  BEGIN { n = split(wanted, w); for (i = 1; i <= n; i++) want[name(w[i])] = 1 }
  { sub(":", "", $1); if (want[name($1)]) { print $1; for (i = 2; i <= NF; i++) print $i } }
' "$VM_MODULES/modules.dep" | sort -u)
[ -n "$closure" ] || { echo "FAIL: none of the drivers found in $VM_MODULES" >&2; exit 1; }
for path in $closure; do
  mkdir -p "$STAGE/lib/modules/$RELEASE/$(dirname "$path")"
  cp "$VM_MODULES/$path" "$STAGE/lib/modules/$RELEASE/$path"
done
awk -v keep="$closure" 'BEGIN { n = split(keep, k); for (i = 1; i <= n; i++) want[k[i] ":"] = 1 }
  want[$1]' "$VM_MODULES/modules.dep" >"$STAGE/lib/modules/$RELEASE/modules.dep"
for name in $WANTED; do
  grep -q -E "/${name//[-_]/[-_]}\.ko[^:]*:" "$STAGE/lib/modules/$RELEASE/modules.dep" ||
    { echo "FAIL: driver $name is not in $RELEASE" >&2; exit 1; }
done
# Uncompressed: the emulated processor is slow, copying the archive into memory is not.
(cd "$STAGE" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) >"$WORK/initrd.cpio"

# --- the disks -------------------------------------------------------------------------------
# The SATA disk carries one partition with an ext2 copy of the same tree, so a machine can run
# from it and "the disk that holds the root file system" is a real disk.
truncate -s 64M "$WORK/sata.img"
echo 'start=2048, type=83' | sfdisk -q "$WORK/sata.img"
part_sectors=$(($(stat -c %s "$WORK/sata.img") / 512 - 2048))
mke2fs -q -F -t ext2 -L varnokroot -d "$STAGE" -E offset=$((2048 * 512)) \
  "$WORK/sata.img" $((part_sectors / 2))k
truncate -s 32M "$WORK/nvme.img"
truncate -s 16M "$WORK/usb.img"

QEMU_BASE=("$QEMU" -accel tcg -machine pc -m 256 -smp 1 -nodefaults -nographic
  -no-reboot -serial stdio -kernel "$VM_KERNEL" -initrd "$WORK/initrd.cpio")
# Kernel messages stay off the console (each byte costs an emulated port write, and they would
# break into the steps' output); the "kernel" step shows the ones that matter.
APPEND_BASE="console=ttyS0 panic=-1 quiet loglevel=${VARNOK_VM_LOGLEVEL:-2} usb-storage.delay_use=0"
NVME=(-drive "if=none,id=n0,format=raw,file=$WORK/nvme.img"
  -device nvme,drive=n0,serial=VARNOKNVME0)
SATA=(-device ahci,id=ahci -drive "if=none,id=s0,format=raw,file=$WORK/sata.img"
  -device ide-hd,drive=s0,bus=ahci.0,model=VARNOK-SATA-DISK,serial=VARNOKSATA0)
USB=(-device qemu-xhci,id=xhci -drive "if=none,id=u0,format=raw,file=$WORK/usb.img"
  -device usb-storage,bus=xhci.0,drive=u0,removable=on)

# Per machine: QEMU's devices and the guest's orders (see guest/init): drivers to load, with
# waits so the SATA disk is always sda and the USB stick the disk after it; the drive numbers to
# run the tool on; the probes; a root file system to move onto.
machine_args() {  # <machine> -> ARGS, APPEND
  case $1 in
    nvme)
      ARGS=("${NVME[@]}")
      APPEND="varnok.modules=nvme,drivetemp,wait=1 varnok.drives=0,1"
      APPEND+=" varnok.probes=nvme-smart:/dev/nvme0n1" ;;
    sata)
      ARGS=("${SATA[@]}")
      APPEND="varnok.modules=ahci,sd_mod,drivetemp,wait=1 varnok.drives=0,1"
      APPEND+=" varnok.identify=sda varnok.probes=ata-smart:/dev/sda,ata-power:/dev/sda" ;;
    mixed)
      ARGS=("${NVME[@]}" "${SATA[@]}" "${USB[@]}")
      APPEND="varnok.modules=ahci,sd_mod,wait=1,nvme,xhci-pci,usb-storage,uas,drivetemp,wait=3"
      APPEND+=",crc32c_generic,ext4 varnok.root=LABEL=varnokroot"
      APPEND+=" varnok.drives=0,1,2,3 varnok.identify=sda varnok.probes=nvme-smart:/dev/nvme0n1"
      APPEND+=",ata-smart:/dev/sda,ata-power:/dev/sda,ata-power:/dev/sdb" ;;
    *) echo "unknown machine $1" >&2; return 1 ;;
  esac
}

# --- boot each machine, then check what it printed -------------------------------------------
EXPECT=$HERE/expectations.tsv
landed=" $(sed -n 's/^landed:\(.*\)$/\1/p' "$EXPECT" | tr ',' ' ') "
passed=0 failed=0 pending=0 pending_met=0

split_steps() {  # <log> <dir>: one .out and one .rc file per step
  mkdir -p "$2"
  tr -d '\r' <"$1" | awk -v dir="$2" '
    /^@@@ begin / { step = $3; out = dir "/" step ".out"; printf "" > out; next }
    /^@@@ end / {
      rc = $4; sub("rc=", "", rc); print rc > (dir "/" step ".rc")
      close(out); step = ""; next
    }
    step != "" { print > out }'
}

# check <dir> <step> <check> <argument>: 0 when the step printed what the row says
check() {
  local dir=$1 step=$2 kind=$3 arg=$4
  [ -f "$dir/$step.rc" ] || return 1
  case $kind in
    rc) [ "$(cat "$dir/$step.rc")" = "$arg" ] ;;
    line) grep -q -E -- "$arg" "$dir/$step.out" ;;
    noline) ! grep -q -E -- "$arg" "$dir/$step.out" ;;
    *) echo "expectations.tsv: unknown check '$kind'" >&2; return 1 ;;
  esac
}

# enforced, pending or retired, by the row's when-column and the landed features
row_state() {
  local cond state=enforced
  for cond in ${1//,/ }; do
    case $cond in
      always) ;;
      before:*) [[ $landed == *" ${cond#before:} "* ]] && { echo retired; return; } ;;
      after:*) [[ $landed == *" ${cond#after:} "* ]] || state=pending ;;
      *) echo "expectations.tsv: unknown condition '$cond'" >&2; echo enforced; return ;;
    esac
  done
  echo "$state"
}

check_machine() {  # <machine> <steps-dir>
  local machine=$1 dir=$2 m step when kind arg state
  while read -r m step when kind arg; do
    [ "$m" = "$machine" ] || continue
    state=$(row_state "$when")
    [ "$state" = retired ] && continue
    if check "$dir" "$step" "$kind" "$arg"; then
      if [ "$state" = pending ]; then
        pending=$((pending + 1)) pending_met=$((pending_met + 1))
        # An absent line says little before the feature exists; a present one is news.
        [ "$kind" = noline ] || echo "  pending, already met: $machine $step $when $kind $arg"
      else
        passed=$((passed + 1))
      fi
    elif [ "$state" = pending ]; then
      pending=$((pending + 1))
    else
      failed=$((failed + 1))
      echo "  FAIL: $machine $step ($when): $kind $arg"
      if [ -f "$dir/$step.rc" ]; then
        echo "    exit status $(cat "$dir/$step.rc"), output:"
        sed 's/^/    | /' "$dir/$step.out"
      else
        echo "    no such step in the console log"
      fi
    fi
  done < <(grep -v -E '^(#|landed:|[[:space:]]*$)' "$EXPECT")
}

for machine in "${MACHINES[@]}"; do
  machine_args "$machine"
  log=$WORK/$machine.log
  start=$(date +%s%N)
  status=0
  printf '%q ' "${QEMU_BASE[@]}" "${ARGS[@]}" -append "$APPEND_BASE $APPEND" >"$WORK/$machine.cmd"
  timeout "${VARNOK_VM_TIMEOUT:-180}" "${QEMU_BASE[@]}" "${ARGS[@]}" \
    -append "$APPEND_BASE $APPEND ${VARNOK_VM_APPEND:-}" </dev/null >"$log" 2>&1 || status=$?
  seconds=$(( ($(date +%s%N) - start) / 10000000 ))
  seconds="$((seconds / 100)).$(printf '%02d' $((seconds % 100)))"
  uptime=$(tr -d '\r' <"$log" | sed -n 's/^@@@ done uptime //p')
  echo "== $machine: $seconds s (guest uptime at the end ${uptime:-?} s)"
  if [ -n "${VARNOK_VM_ARTIFACTS:-}" ]; then
    mkdir -p "$VARNOK_VM_ARTIFACTS"
    tr -d '\r' <"$log" >"$VARNOK_VM_ARTIFACTS/vm-$machine.log"
  fi
  if [ -z "$uptime" ]; then
    failed=$((failed + 1))
    echo "  FAIL: $machine did not finish (qemu exit status $status); the console's end:"
    tr -d '\r' <"$log" | tail -n 30 | sed 's/^/    | /'
    continue
  fi
  split_steps "$log" "$WORK/$machine.steps"
  check_machine "$machine" "$WORK/$machine.steps"
done

echo "vm: $passed passed, $failed failed, $pending pending ($pending_met of them already met)"
[ "$failed" -eq 0 ]
