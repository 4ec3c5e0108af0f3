#!/usr/bin/env bash
# Measures the CPU the game takes while it waits for the player, over 10 s each: the command
# loop with a stick falling at level 0, the pause screen, and the again prompt. Prints the share
# of one core. Not a test (timings belong to measurements, not to pass/fail checks):
#   DISPLAY=:N tests/window/measure_idle_cpu.sh build/jewelwell
source "$(dirname "$0")/lib.sh"

cpu_share() {  # cpu_share SECONDS: percent of one core the game used over that time
  local hz before after
  hz=$(getconf CLK_TCK)
  before=$(awk '{print $14 + $15}' "/proc/$GAME_PID/stat")
  sleep "$1"
  after=$(awk '{print $14 + $15}' "/proc/$GAME_PID/stat")
  awk -v t=$((after - before)) -v hz="$hz" -v s="$1" 'BEGIN {printf "%.2f%%\n", 100 * t / hz / s}'
}

start_game
await_entry start 50 20 29
echo "command loop (stick falling): $(cpu_share 10)"
keys p
await_entry pause 150 92 36
echo "pause screen: $(cpu_share 10)"
keys x Escape
await_entry again 4 160 34
echo "again prompt: $(cpu_share 10)"
keys e
wait_exit 10
