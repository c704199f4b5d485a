#!/usr/bin/env bash
# The drive layer against a real udisksd: boots a Debian 12 root (systemd, udev, dbus and
# Debian's own udisks2 2.9.4) under QEMU (TCG, no KVM) with a second disk on QEMU's AHCI
# controller, and runs the statically linked companion tool in it as an ordinary user (uid 1000,
# no capabilities), beside busctl's view of the same udisksd properties.
#
# QEMU's ATA disk answers SMART READ DATA with a table that carries attribute 190 (airflow
# temperature) at a raw 31 C. udisksd reads SMART through libatasmart when it starts and
# publishes the result as Drive.Ata.SmartTemperature (kelvin), which every user may read, so the
# user's reading should be 31 C with udisks2 as its source.
#
# Not part of ctest or CI: the root comes from Debian's mirror (debootstrap, a few hundred
# megabytes) and the boot of a whole systemd system under TCG takes minutes. Run it by hand:
#
#   tests/vm/udisks/run.sh [quorvex-smart]     (default: build/linux/tools/smart/quorvex-smart)
#
# Needs root (debootstrap, chroot and the root's file ownership in the image). The root is kept
# in ~/.cache/varnok/udisks-vm/ (VARNOK_CACHE moves it) and reused; remove that folder to make
# it again. The console log goes to artifacts/udisks-vm.log.
#
# The machine runs the checks twice: as it comes up, and again after setting the D_SENSE bit of
# the disk's SCSI control mode page and restarting udisksd (see guest-check.sh). With Debian 12's
# kernel 6.1.0-50 (6.1.176) the first round has nothing from udisksd: the kernel answers its
# ATA pass-through IDENTIFY DEVICE with fixed-format sense data (0x70), which udisks 2.9.4 and
# libatasmart 0.19 reject (they take descriptor format, 0x72, only), so the drive gets no
# Drive.Ata interface at all. With D_SENSE=1 the same udisksd publishes 304.15 K. Exit status: 0
# when in both rounds the user's reading says what udisksd publishes (its temperature, or why
# there is none) and at least one round had a temperature from udisksd; 1 otherwise, or when the
# machine did not finish, with the reason on stderr.
#
# Variables: VARNOK_UDISKS_VM_MIRROR (Debian mirror), VARNOK_UDISKS_VM_TIMEOUT (seconds for the
# boot and the checks, default 900), VARNOK_UDISKS_VM_SMART_WAIT (seconds the guest waits for
# udisksd's first SMART read, default 180).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../../.." && pwd)
source "$ROOT/scripts/lib/cache.sh"
export PATH=$PATH:/usr/sbin:/sbin

TOOL=${1:-$ROOT/build/linux/tools/smart/quorvex-smart}
CACHE=$(varnok_cache)/udisks-vm
WORK=$CACHE/work
LOG=$ROOT/artifacts/udisks-vm.log
MIRROR=${VARNOK_UDISKS_VM_MIRROR:-http://deb.debian.org/debian}
BOOT_TIMEOUT=${VARNOK_UDISKS_VM_TIMEOUT:-900}
SMART_WAIT=${VARNOK_UDISKS_VM_SMART_WAIT:-180}
# debootstrap fetches and unpacks some 250 packages; on a loaded machine that is many minutes.
DEBOOTSTRAP_TIMEOUT=2400
# Other engineers' end-to-end runs hold the lock for a few minutes each.
LOCK_TIMEOUT=1800
# libatasmart-bin: skdump shows how libatasmart itself parses the disk's table, so a surprise in
# udisksd's property can be traced to the library or to the disk. sdparm: sets the D_SENSE bit.
PACKAGES=systemd-sysv,udev,dbus,udisks2,libatasmart-bin,sdparm,linux-image-amd64,initramfs-tools

die() {
  echo "udisks-vm: FAIL: $*" >&2
  exit 1
}
trap phase_report EXIT

phase_begin "checks"
[ "$(id -u)" -eq 0 ] || die "run as root (debootstrap and chroot need it)"
command -v qemu-system-x86_64 >/dev/null || die "qemu-system-x86_64 missing (apt-get install -y qemu-system-x86)"
command -v mke2fs >/dev/null || die "mke2fs missing (apt-get install -y e2fsprogs)"
if ! command -v debootstrap >/dev/null; then
  apt-get install -y debootstrap >/dev/null || die "apt-get install debootstrap failed"
fi

# --- the Debian root, made once ---------------------------------------------------------------
# Made in a side folder and moved into place only when complete, so an interrupted run leaves
# nothing that a later run would take for a finished root.
R=$CACHE/root
if [ -f "$R/.varnok-complete" ]; then
  phase_begin "root: reusing $R"
else
  phase_begin "root: debootstrap bookworm from $MIRROR"
  mkdir -p "$CACHE"
  rm -rf "$CACHE/root.new"
  timeout "$DEBOOTSTRAP_TIMEOUT" debootstrap --variant=minbase --include="$PACKAGES" \
    bookworm "$CACHE/root.new" "$MIRROR" >"$CACHE/debootstrap.log" 2>&1 ||
    { tail -n 20 "$CACHE/debootstrap.log" >&2; die "debootstrap failed (log: $CACHE/debootstrap.log)"; }
  chroot "$CACHE/root.new" dpkg-query -W udisks2 libatasmart4 systemd linux-image-amd64
  touch "$CACHE/root.new/.varnok-complete"
  rm -rf "$R"
  mv "$CACHE/root.new" "$R"
fi

# A root made with a shorter package list gets the rest from the mirror: much quicker than a
# new debootstrap.
missing=()
for package in ${PACKAGES//,/ }; do
  # shellcheck disable=SC2016  # dpkg-query's format, not the shell's
  chroot "$R" dpkg-query -W -f '${Status}\n' "$package" 2>/dev/null | grep -q ' installed$' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  phase_begin "root: adding ${missing[*]}"
  timeout "$DEBOOTSTRAP_TIMEOUT" chroot "$R" apt-get install -y --no-install-recommends \
    "${missing[@]}" >"$CACHE/apt.log" 2>&1 ||
    { tail -n 20 "$CACHE/apt.log" >&2; die "apt-get install ${missing[*]} in the root failed"; }
fi

# --- what this run puts into the root (redone every run: cheap, and picks up a new tool) ------
phase_begin "root: user, tool and check unit"
# Checked only now, so that a first run can make the root while the tool is still building.
[ -x "$TOOL" ] || die "no companion tool at $TOOL (cmake --build --preset linux --target quorvex-smart)"
# The guest has Debian 12's C library, but a dynamically linked tool could still want a newer
# one or the host's libdbus-1 version; the static one runs anywhere.
if LC_ALL=C readelf -l "$TOOL" 2>/dev/null | grep -q INTERP; then
  die "$TOOL is not statically linked"
fi
# An ordinary desktop user: uid 1000, not in group disk, no capabilities.
if ! chroot "$R" getent passwd user >/dev/null; then
  chroot "$R" useradd --create-home --uid 1000 --user-group --shell /bin/bash user
fi
echo varnok-udisks-vm >"$R/etc/hostname"
printf '%s\n' '/dev/vda / ext4 rw,errors=remount-ro 0 1' >"$R/etc/fstab"
install -m 755 "$TOOL" "$R/usr/local/bin/quorvex-smart"
install -m 755 "$HERE/guest-check.sh" "$R/usr/local/sbin/varnok-udisks-check"
sed "s/@SMART_WAIT@/$SMART_WAIT/" "$HERE/varnok-udisks-check.service" \
  >"$R/etc/systemd/system/varnok-udisks-check.service"
mkdir -p "$R/etc/systemd/system/multi-user.target.wants"
ln -sf ../varnok-udisks-check.service \
  "$R/etc/systemd/system/multi-user.target.wants/varnok-udisks-check.service"
# Nothing may wait for a keyboard on the console: the first-boot questions and the login
# prompt on the serial line (which would also mix into the check's output) are switched off.
for unit in systemd-firstboot.service serial-getty@ttyS0.service getty@tty1.service \
  getty.target; do
  ln -sf /dev/null "$R/etc/systemd/system/$unit"
done
# The machine boots into multi-user.target: nothing graphical is installed.
ln -sf /lib/systemd/system/multi-user.target "$R/etc/systemd/system/default.target"

KERNEL=$(find "$R/boot" -name 'vmlinuz-*' | sort -V | tail -n 1)
INITRD=$R/boot/initrd.img-${KERNEL##*/vmlinuz-}
if [ ! -f "$KERNEL" ] || [ ! -f "$INITRD" ]; then
  die "no kernel and initrd in $R/boot"
fi
echo "kernel: $KERNEL"

# --- the disks --------------------------------------------------------------------------------
phase_begin "image: ext4 from the root with mke2fs -d"
rm -rf "$WORK"
mkdir -p "$WORK"
# mke2fs -d copies the tree with its owners, modes and device nodes: no loop mount needed.
# Room to spare for the journal and what the guest writes while it runs.
megabytes=$(du -sm --exclude=./proc --exclude=./sys "$R" | cut -f1)
mke2fs -q -F -t ext4 -L varnokroot -d "$R" "$WORK/root.img" "$((megabytes * 5 / 4 + 256))M"
# The disk udisksd reads: empty; QEMU answers SMART for it whatever it holds.
truncate -s 64M "$WORK/sata.img"

# --- boot -------------------------------------------------------------------------------------
# The root on virtio (vda), so the AHCI disk is the only ATA disk and the tool's drive 1 (drive
# 0 is the disk holding /). -smp 1: the machine is shared with other builds and tests.
# shellcheck disable=SC2054  # the commas belong to QEMU's device options
QEMU=(qemu-system-x86_64 -accel tcg -machine pc -m 1024 -smp 1 -nodefaults -nographic
  -no-reboot -serial stdio
  -kernel "$KERNEL" -initrd "$INITRD"
  -append "root=/dev/vda rw console=ttyS0 panic=-1 quiet loglevel=3 systemd.show_status=auto"
  -drive "if=none,id=r0,format=raw,file=$WORK/root.img" -device virtio-blk-pci,drive=r0
  -device ahci,id=ahci -drive "if=none,id=d1,format=raw,file=$WORK/sata.img"
  -device ide-hd,drive=d1,bus=ahci.0,serial=VARNOKSATA0)
printf '%q ' "${QEMU[@]}" >"$WORK/qemu.cmd"

phase_begin "boot: waiting for /tmp/varnok-e2e.lock"
exec {lock}>/tmp/varnok-e2e.lock
flock -w "$LOCK_TIMEOUT" "$lock" || die "/tmp/varnok-e2e.lock still held after $LOCK_TIMEOUT s"
phase_begin "boot: QEMU (TCG), systemd, udisksd, the checks, power-off"
# The machine powers itself off after the checks, but the "@@@ done" line, not QEMU's exit, ends
# the wait: a shutdown that stalls costs at most POWEROFF_GRACE seconds.
POWEROFF_GRACE=60
timeout "$BOOT_TIMEOUT" "${QEMU[@]}" </dev/null >"$WORK/console.raw" 2>&1 &
qemu=$!
deadline=$((SECONDS + BOOT_TIMEOUT + 5))
done_at=
while kill -0 "$qemu" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
  # (The file appears only once the background job has started QEMU.)
  if [ -z "$done_at" ] && grep -q '^@@@ done' "$WORK/console.raw" 2>/dev/null; then
    done_at=$SECONDS
    echo "the checks ended after $((SECONDS - (deadline - BOOT_TIMEOUT - 5))) s"
  fi
  if [ -n "$done_at" ] && [ $((SECONDS - done_at)) -ge "$POWEROFF_GRACE" ]; then
    echo "no power-off within $POWEROFF_GRACE s of the end of the checks: stopping QEMU"
    kill "$qemu"  # timeout passes the signal on to QEMU
    break
  fi
  sleep 2
done
status=0
wait "$qemu" || status=$?
exec {lock}>&-
phase_end

mkdir -p "$(dirname "$LOG")"
tr -d '\r' <"$WORK/console.raw" >"$LOG"
echo "console log: $LOG"
if ! grep -q '^@@@ done' "$LOG"; then
  tail -n 40 "$LOG" | sed 's/^/  | /' >&2
  if [ "$status" -eq 124 ]; then
    die "the machine did not print '@@@ done' within $BOOT_TIMEOUT s"
  fi
  die "the machine stopped (qemu exit status $status) without printing '@@@ done'"
fi

# --- what happened ----------------------------------------------------------------------------
step() {  # the output of one "@@@ begin NAME" ... "@@@ end NAME rc=N" block
  awk -v name="$1" '$0 == "@@@ begin " name { on = 1; next }
    on && index($0, "@@@ end " name " ") == 1 { exit }
    on' "$LOG"
}
# Per round: what udisksd publishes for the disk, as busctl shows it, and the temperature line of
# the tool run as the ordinary user. They must agree: a temperature from udisksd exactly where
# udisksd has one, and otherwise the reason.
readings=0
for round in "" -dsense; do
  name=${round:-as booted}
  name=${name/-dsense/after D_SENSE=1 and a restart of udisksd}
  tool=$(step "user-drive$round" | grep '^temperature:' || true)
  bus=$(step "busctl$round" | grep '^SmartTemperature:' || true)
  echo "== round: $name"
  echo "  busctl:          ${bus:-nothing}"
  echo "  quorvex-smart:   ${tool:-nothing}"
  step "skdump$round" | grep -E '^(Awake|ATA SMART|Temperature|190 )' | sed 's/^/  skdump:          /' || true
  if [[ $bus == "SmartTemperature: d "* ]] && [[ ${bus#SmartTemperature: d } != 0 ]]; then
    [[ $tool == *"(udisksd /org/freedesktop/UDisks2/drives/"* ]] ||
      die "udisksd has a temperature in round '$name' but the user's reading is not it"
    readings=$((readings + 1))
  else
    [[ $tool == "temperature: none ("*"udisksd"* ]] ||
      die "udisksd has no temperature in round '$name' and the tool does not say so"
  fi
done
[ "$readings" -gt 0 ] || die "udisksd published no temperature in either round (see $LOG)"
echo "guest: $(grep '^@@@ done' "$LOG" | cut -c5-) s"
echo "udisks-vm: the ordinary user's readings agree with udisksd in both rounds"
