#!/bin/bash
# Runs inside the VM (installed by run.sh as /usr/local/sbin/varnok-udisks-check, started by
# varnok-udisks-check.service once udisks2.service is up). Waits, within a bound, for udisksd's
# first SMART read of the AHCI disk (sda), then shows what the companion tool makes of it as an
# ordinary user, beside udisksd's own properties and libatasmart's parse of the disk. The host
# reads each step between "@@@ begin NAME" and "@@@ end NAME rc=N" lines; "@@@ done" ends it.
# Usage: varnok-udisks-check <seconds to wait for udisksd's first SMART read>
set -u
export SYSTEMD_COLORS=0 SYSTEMD_PAGER=
SMART_WAIT=${1:-300}
BUS=org.freedesktop.UDisks2
ATA=org.freedesktop.UDisks2.Drive.Ata
DRIVE=

step() {  # <name> <command...>: its output with stderr folded in, between the markers
  local name=$1 rc
  shift
  echo "@@@ begin $name"
  "$@" 2>&1
  rc=$?
  echo "@@@ end $name rc=$rc"
}

# A desktop user without sudo: uid 1000, not in group disk, no capabilities at all.
as_user() {
  setpriv --reuid=1000 --regid=1000 --init-groups --inh-caps=-all --bounding-set=-all -- "$@"
}

facts() {
  echo "uptime $(cut -d' ' -f1 /proc/uptime) s, kernel $(uname -r)"
  dpkg-query -W udisks2 libatasmart4 libudisks2-0 systemd dbus
  echo "udisks2.service: $(systemctl is-active udisks2.service)"
  local d
  for d in /sys/block/*; do
    echo "$(basename "$d") model=$(sed 's/ *$//' "$d/device/model" 2>/dev/null)" \
      "rotational=$(cat "$d/queue/rotational") driver=$(basename "$(readlink "$d/device/driver" 2>/dev/null)")"
  done
  ls -l /dev/sda
}

udev_view() {
  udevadm info --query=property --name=/dev/sda | grep -E '^(ID_ATA|ID_MODEL|ID_SERIAL|ID_BUS)'
}

# Bounded in real seconds (bash's SECONDS), however slow the emulated processor is. udisksd
# probes the disk (IDENTIFY DEVICE) before it takes its bus name, so a drive object without the
# Drive.Ata interface will not grow one later: no point waiting for it.
wait_smart() {
  local deadline=$((SECONDS + SMART_WAIT)) updated='' answer
  while :; do
    DRIVE=$(busctl get-property "$BUS" /org/freedesktop/UDisks2/block_devices/sda \
      org.freedesktop.UDisks2.Block Drive 2>/dev/null | sed -n 's/^o "\(.*\)"$/\1/p')
    if [ -n "$DRIVE" ] && [ "$DRIVE" != / ]; then
      answer=$(busctl get-property "$BUS" "$DRIVE" "$ATA" SmartUpdated 2>&1)
      updated=$(echo "$answer" | sed -n 's/^t //p')
      if [ -n "$updated" ] && [ "$updated" != 0 ]; then
        echo "$DRIVE: SmartUpdated=$updated, after waiting ${SECONDS}s of the script's life"
        return 0
      fi
      case $answer in
        *"No such interface"*)
          echo "$DRIVE has no $ATA interface: $answer"
          return 1 ;;
      esac
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "no SMART read of sda by udisksd within $SMART_WAIT s" \
        "(drive '${DRIVE:-none}', SmartUpdated '${updated:-none}')"
      return 1
    fi
    sleep 2
  done
}

user_facts() {
  id
  grep -E '^Cap(Inh|Prm|Eff|Bnd|Amb)' /proc/self/status
  # The drive itself is closed to this user: the reading has to come from somewhere else.
  if head -c 1 /dev/sda >/dev/null; then echo "sda is readable"; fi
}

properties() {
  local p
  [ -n "$DRIVE" ] || { echo "no drive object for sda"; return 1; }
  echo "drive: $DRIVE"
  for p in SmartSupported SmartEnabled SmartUpdated SmartFailing SmartTemperature \
    SmartPowerOnSeconds SmartNumAttributesFailing SmartSelftestStatus; do
    echo "$p: $(busctl get-property "$BUS" "$DRIVE" "$ATA" "$p" 2>&1)"
  done
  echo "now: $(date +%s)"
}

# The sense data the kernel returns for an ATA pass-through command that asks for the
# registers (CK_COND=1): descriptor format (0x72) only when the SCSI control mode page's D_SENSE
# bit is set; Linux 6.1's stable updates honour that bit, whose default is 0 (fixed format, 0x70).
# (sdparm --get exits 5 here whatever the bit says: libata keeps no saved values of the page.)
d_sense() {
  local rc
  sdparm --get=D_SENSE /dev/sda
  sdparm --set=D_SENSE=1 /dev/sda
  rc=$?
  sdparm --get=D_SENSE /dev/sda
  return "$rc"
}

# Once as the system comes up, then again with descriptor-format sense data and a fresh udisksd,
# to tell whether the pass-through's sense format is what decides udisksd's answer.
phase() {  # <suffix of the step names>
  local s=$1 number
  step "wait-smart$s" wait_smart
  step "user-list$s" as_user quorvex-smart --list
  number=$(as_user quorvex-smart --list 2>/dev/null | awk '$2 == "/dev/sda" { print $1 }')
  echo "the AHCI disk is the tool's drive ${number:=1}"
  step "user-drive$s" as_user quorvex-smart "$number"
  step "busctl$s" as_user /bin/bash -c \
    "BUS=$BUS ATA=$ATA DRIVE=$DRIVE; $(declare -f properties); properties"
  step "udisksctl$s" as_user udisksctl info --drive "${DRIVE##*/}"
  # As root, for comparison: the disk's own table, through libatasmart and through the tool.
  step "skdump$s" skdump /dev/sda
  step "root-drive$s" quorvex-smart "$number"
}

echo
step facts facts
step udev udev_view
step user-id as_user /bin/bash -c "$(declare -f user_facts); user_facts"
phase ""
step d-sense d_sense
step restart-udisks systemctl restart udisks2.service
phase -dsense
step journal journalctl --boot --no-pager --output=short-monotonic --unit udisks2.service
echo "@@@ done uptime $(cut -d' ' -f1 /proc/uptime)"
# The root image is thrown away after the run: no orderly shutdown needed (the unit's
# SuccessAction stalled in an earlier run, leaving the machine up).
sync
systemctl poweroff --force --force
