#!/usr/bin/env bash
# Imports the example parameter file, burns the result into the simulated device, and
# shows that the device holds the example's values at the six section addresses.
set -eu
bin=${1:-build/linux/bin}
example=${2:-examples/Q72parameters.txt}
station=$(mktemp -d)
trap 'rm -rf "$station"' EXIT

# A burn station: q73fit with its template, and the simulator standing in for the programmer.
cp "$bin/q73fit" "$bin/q73_parameters.hex" "$station/"
cp "$bin/flashsim" "$station/flashloader.exe"
# Its burn record stays in the station.
printf 'record_folder=%s\n' "$station/records" >"$station/Q73_Fit.ini"

echo "== q73fit import $example"
"$station/q73fit" import "$example"
echo "== q73fit burn"
FLASHSIM_IMAGE=$station/device.txt "$station/q73fit" burn "$station/dst_q73_parameters.hex"

echo "== q73fit history: the burn record"
"$station/q73fit" history

echo "== The simulated device, first 16 bytes of each section, against the file's values"
status=0
for section in 0 1 2 3 4 5; do
  address=$(printf '%08X' $((0xB000 + section * 0x800)))
  device=$(grep "^$address " "$station/device.txt" | cut -d' ' -f2)
  expected=$(tr -d '\r\n' <"$example" | grep -o "\"mem$section:[^\"]*\"" | tr -d '"' |
    sed "s/mem$section://" | tr -s ' ' '\n' | grep -v '^$' | head -16 |
    while read -r value; do printf '%02X' $((value & 255)); done)
  if [ "$device" = "$expected" ]; then verdict=same; else verdict=DIFFERENT; status=1; fi
  printf 'mem%d: at 0x%s  device %s  file %s  %s\n' "$section" "$address" "$device" "$expected" "$verdict"
done
exit $status
