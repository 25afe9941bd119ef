# Boots the emulated test machine (sourced by scripts/guest-image.sh and
# scripts/guest-run.sh, not run).
#
# qemu under TCG (no KVM here), 2 CPUs, 4 GiB. The CPU model leaves SMAP out:
# with it this qemu's TCG faults on the return to 32-bit user code and the
# guest kernel kills every wine32 process. The image's /sbin/updater-init
# mounts the second disk and runs the init it carries; that init prints
# "guest: up ..." once it runs and "guest: exit status N" at its end, and
# powers the machine off.

# guest_boot IMAGE_DIR ROOT_SNAPSHOT(on|off) RUN_IMG CONSOLE_LOG QEMU_LOG [EXTRA_IMG]:
# starts the machine in the background; sets guest_qemu to qemu's process id.
# EXTRA_IMG, a third disk (/dev/vdc), is read through a snapshot: never written.
guest_boot() {
  local image=$1 snapshot=$2 run_img=$3 console=$4 qemu_log=$5 extra=()
  [ -z "${6:-}" ] || extra=(-drive "file=$6,format=raw,if=virtio,snapshot=on")
  : >"$console"
  qemu-system-x86_64 \
    -accel tcg,thread=multi -cpu max,-smap -smp 2 -m 4096 \
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
    -append "root=/dev/vda rw console=ttyS0 quiet loglevel=3 panic=1 init=/sbin/updater-init" \
    -drive "file=$image/rootfs.img,format=raw,if=virtio,snapshot=$snapshot" \
    -drive "file=$run_img,format=raw,if=virtio" "${extra[@]}" \
    -nic none -display none -monitor none -serial "file:$console" -no-reboot \
    >"$qemu_log" 2>&1 &
  guest_qemu=$!
}

# guest_wait CONSOLE_LOG BOOT_SECONDS RUN_SECONDS: waits for the machine to end.
# Returns 0 when it did, 1 when it did not come up in time, 2 when it did not
# end in time (it is stopped then).
guest_wait() {
  local console=$1 boot_deadline=$((SECONDS + $2)) deadline=$((SECONDS + $3)) up=
  while kill -0 "$guest_qemu" 2>/dev/null; do
    if [ -z "$up" ]; then
      if grep -q '^guest: up' "$console"; then
        up=1
      elif [ $SECONDS -ge $boot_deadline ]; then
        guest_stop
        return 1
      fi
    fi
    if [ $SECONDS -ge $deadline ]; then
      guest_stop
      return 2
    fi
    sleep 2
  done
  wait "$guest_qemu" 2>/dev/null || true
  return 0
}

guest_stop() {
  if [ -n "${guest_qemu:-}" ] && kill -0 "$guest_qemu" 2>/dev/null; then
    kill "$guest_qemu" 2>/dev/null || true
    wait "$guest_qemu" 2>/dev/null || true
  fi
}

# guest_status CONSOLE_LOG: the exit status the machine reported (empty: none).
guest_status() {
  tr -d '\r' <"$1" | sed -n 's/^guest: exit status \([0-9]*\)$/\1/p' | tail -n 1
}
