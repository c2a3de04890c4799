#!/bin/bash
# The Slurm job array of docs/distributed.md, run as written on a one-node Slurm started
# here (munged, slurmctld and slurmd with a private configuration, spool, sockets and ports):
# - four array tasks write byte for byte the files that one run over the whole folder
#   writes (collisions numbered across shards included); the task that meets the broken
#   picture FAILS with exit code 1 while its sisters complete; their JSON lines together
#   cover every entry of the list once;
# - a long job cancelled part way (scancel) stops with exit status 130 and leaves only
#   whole pictures, each the one a full run writes, and no temporary file.
# Every daemon it started is stopped by its pid at the end.
# Usage: shards_under_slurm.sh PATH/TO/picresize-batch PATH/TO/docs/distributed.md
# Exits 77 (skipped) only where Slurm cannot run: not root, or Slurm or munge not installed.
set -euo pipefail
batch=$(readlink -f "$1")
guide=$2
for program in munged mungekey slurmctld slurmd sbatch squeue scontrol scancel; do
  command -v "$program" >/dev/null || { echo "SKIPPED: $program is not installed (slurm-wlm, munge)"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: slurmd runs jobs as their user only as root"; exit 77; }
command -v convert >/dev/null || { echo "ImageMagick's convert is not installed" >&2; exit 1; }

work=$(mktemp -d)
chmod 755 "$work"
daemons=()
stop_daemons() {
  local pid
  # Jobs still queued or running on this private cluster go first, then the daemons.
  if [ -n "${SLURM_CONF:-}" ] && [ ${#daemons[@]} -gt 0 ]; then
    scancel --full $(squeue -h -o %A 2>/dev/null) 2>/dev/null || true
  fi
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
    wait "$pid" 2>/dev/null || true
  done
  daemons=()
}
cleanup() {
  local status=$?
  stop_daemons
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    for log in "$work"/state/*.log; do [ -f "$log" ] && { echo "---- $log"; tail -n 15 "$log"; }; done
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
wait_for() { # SECONDS COMMAND...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# ---- munge and a one-node Slurm, all of it under $work/state
state=$work/state
mkdir -m 700 "$state" "$state/spool" "$state/ctld"
mungekey --create --keyfile="$state/munge.key" 2>/dev/null
chmod 600 "$state/munge.key"
munged --foreground --force --key-file="$state/munge.key" --socket="$state/munge.socket" \
  --pid-file="$state/munged.pid" --log-file="$state/munged.log" --seed-file="$state/munged.seed" \
  >/dev/null 2>&1 &
daemons+=($!)
wait_for 20 test -S "$state/munge.socket" || fail "munged did not start"

host=$(hostname -s)
node=picresize-$$
ctld_port=$(free_port)
slurmd_port=$(free_port)
# The node as slurmd finds it, under a name of its own, at most 4 CPUs for the tasks.
cpus=$(nproc); [ "$cpus" -le 4 ] || cpus=4
cat >"$state/slurm.conf" <<EOF
ClusterName=picresize$$
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket=$state/munge.socket
CredType=cred/munge
StateSaveLocation=$state/ctld
SlurmdSpoolDir=$state/spool
SlurmctldPidFile=$state/slurmctld.pid
SlurmdPidFile=$state/slurmd.pid
SlurmctldLogFile=$state/slurmctld.log
SlurmdLogFile=$state/slurmd.log
SlurmctldParameters=enable_configless
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
MpiDefault=none
ReturnToService=2
MailProg=/bin/true
MinJobAge=600
NodeName=$node NodeHostname=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=batch Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$state/slurm.conf
slurmctld -D -i -f "$SLURM_CONF" >"$state/slurmctld.out" 2>&1 &
daemons+=($!)
slurmd -D -N "$node" -f "$SLURM_CONF" >"$state/slurmd.out" 2>&1 &
daemons+=($!)
node_idle() { sinfo -h -n "$node" -o %t 2>/dev/null | grep -qx idle; }
wait_for 60 node_idle || { sinfo 2>&1 || true; fail "the Slurm node did not come up"; }
echo "Slurm $(sinfo --version | cut -d' ' -f2): node $node with $cpus CPUs, controller on port $ctld_port"

# ---- the job script, exactly as the guide has it but for the folders
script=$work/picresize.sh
awk '/^## Slurm job array/ { section = 1; next }
     section && /^```sh/ { body = 1; next }
     body && /^```/ { exit }
     body { print }' "$guide" >"$script.doc"
grep -q '^exec picresize-batch' "$script.doc" || fail "no Slurm script found in $guide"
for folder in /shared/photos /shared/small; do
  grep -qF "$folder" "$script.doc" || fail "the guide's Slurm script no longer names $folder: update this test with it"
done

src=$work/photos
dst=$work/small
sed -e "s|/shared/photos|$src|" -e "s|/shared/small|$dst|" "$script.doc" >"$script"
mkdir -p "$src/a/deep" "$src/b" "$dst" "$work/single" "$work/jobs"
# The same kind of folder as the GNU parallel test: sizes, patterns, names that collide
# between folders, and a picture that cannot be read.
i=0
for size in 1200x900 640x640 2000x500 330x770 900x1200 1500x1500 480x360 800x600; do
  i=$((i + 1))
  convert -size "$size" "plasma:fractal" -seed "$i" -quality 92 "$src/p$i.jpg"
done
for n in 1 2 3; do convert -size 700x500 gradient:red-blue "$src/a/p$n.JPG"; done
for n in 1 4; do convert -size 500x700 gradient:green-yellow "$src/a/deep/p$n.jpg"; done
convert -size 400x400 xc:gray "$src/b/p2.jpg"
printf 'not a picture' >"$src/b/broken.jpg"
listed=15

# ---- four array tasks against one run
status=0
"$batch" -q -r -W 1024 -H 768 "$src" "$work/single" || status=$?
[ "$status" -eq 1 ] || fail "the single run exited $status, expected 1 (one broken picture)"

cd "$work/jobs"
# The script runs picresize-batch from PATH, as an installed one would be.
export PATH="$(dirname "$batch"):$PATH"
# The guide's array is 1-16 over 8 CPUs each; here 4 tasks of 1 CPU, given as sbatch options,
# which override the script's own #SBATCH lines.
job=$(sbatch --parsable --array=1-4 --cpus-per-task=1 "$script")
job=${job%%;*}
finished() { [ -z "$(squeue -h -j "$job" 2>/dev/null)" ]; }
wait_for 120 finished || { squeue; fail "job $job did not finish within 2 minutes"; }
# Each task's state and exit code, while the controller still holds them (MinJobAge).
scontrol -o show job "$job" | sed -E 's/.*ArrayTaskId=([0-9]+).* JobState=([A-Z]+).* ExitCode=([0-9:]+).*/\1 \2 \3/' |
  sort -n >"$work/tasks"
echo "array job $job (task, state, exit code):"; sed 's/^/  /' "$work/tasks"
[ "$(wc -l <"$work/tasks")" -eq 4 ] || fail "expected 4 array tasks"
[ "$(grep -c ' FAILED 1:0$' "$work/tasks")" -eq 1 ] || fail "expected exactly one task FAILED with exit code 1"
[ "$(grep -c ' COMPLETED 0:0$' "$work/tasks")" -eq 3 ] || fail "expected three tasks COMPLETED"

count=$(find "$dst" -type f ! -name .picresize-record | wc -l)
[ "$count" -eq 14 ] || fail "the array wrote $count files, expected 14"
diff -r -x .picresize-record "$work/single" "$dst" || fail "the array's files differ from the single run's"
# The four tasks shared one record: a whole line for each of the 14 outputs.
[ "$(cut -f 2 "$dst/.picresize-record" | sort -u | wc -l)" -eq 14 ] || fail "the tasks' record does not name the 14 outputs"
# The tasks' JSON lines (their --output files) name every entry of the list exactly once.
cat picresize-"$job"_*.out | grep -v '"summary"' | sed -E 's/^\{"index":([0-9]+),.*/\1/' | sort -n >"$work/indices"
seq 0 $((listed - 1)) | cmp -s - "$work/indices" || fail "the tasks' JSON lines do not cover entries 0 to $((listed - 1)) once each"
echo "4 array tasks: $count files, identical to one run; JSON lines for all $listed entries"

# ---- a long job cancelled part way
long=$work/long
mkdir -p "$long/photos" "$long/small" "$long/whole"
convert -size 500x375 plasma:fractal -seed 99 -resize 4000x3000 -quality 90 "$long/photos/p000.jpg"
for n in $(seq 1 119); do ln "$long/photos/p000.jpg" "$long/photos/p$(printf %03d "$n").jpg"; done
sed -e "s|/shared/photos|$long/photos|" -e "s|/shared/small|$long/small|" "$script.doc" >"$long/picresize.sh"
job=$(sbatch --parsable --array=1-1 --cpus-per-task=1 "$long/picresize.sh")
job=${job%%;*}
some_written() { [ "$(find "$long/small" -name '*.jpg' | wc -l)" -ge 3 ]; }
wait_for 60 some_written || fail "the long job wrote nothing within a minute"
scancel "$job"
wait_for 60 finished || fail "the cancelled job did not end"
written=$(find "$long/small" -name '*.jpg' | wc -l)
state_line=$(scontrol -o show job "$job" | sed -E 's/.* JobState=([A-Z]+).* ExitCode=([0-9:]+).*/\1 \2/')
echo "cancelled job $job: $state_line, $written of 120 pictures written"
[ "$written" -lt 120 ] || fail "the job ended before it was cancelled: make it longer"
[ "$state_line" = "CANCELLED 130:0" ] || fail "the cancelled job is $state_line, expected CANCELLED with exit status 130"
grep -q '"stopped":true' picresize-"$job"_1.out || fail "the cancelled run's summary does not say it stopped"
# Nothing partial: only finished names, each byte for byte what a full run writes.
"$batch" -q -W 1024 -H 768 "$long/photos" "$long/whole" || fail "the full run of the long set failed"
leftover=$(find "$long/small" -mindepth 1 ! -name 'p[0-9][0-9][0-9].jpg' ! -name .picresize-record)
[ -z "$leftover" ] || fail "the cancelled job left: $leftover"
for f in "$long/small"/*.jpg; do
  cmp -s "$f" "$long/whole/$(basename "$f")" || fail "$(basename "$f") of the cancelled job is not whole"
done
echo "cancelled part way: $written whole pictures, each identical to a full run's, and nothing else"

stop_daemons
echo "Slurm stopped: munged, slurmctld and slurmd"
