#!/usr/bin/env bash
# Builds the release benchmarks, runs each and prints one table: the work, Holvik's figure,
# the peer's figure measured in the same run, their ratio and the goal.
#   scripts/bench.sh [build-dir]
# HOLVIK_BENCH_NO_BUILD=1 runs what the build folder holds without building it first.
# Each benchmark's own output goes to <build-dir>/bench-results/.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${1:-build}
if [[ -z ${HOLVIK_BENCH_NO_BUILD:-} ]]; then
  HOLVIK_JOBS=${HOLVIK_JOBS:-3} scripts/build.sh release "$dir" >&2
fi
bench=$dir/bench
# The start-up benchmark starts the program of the same build folder.
[[ -x $dir/src/holvik ]] && export HOLVIK_BINARY=$(realpath "$dir/src/holvik")
out=$dir/bench-results
mkdir -p "$out"

run() { # name, command...: JSON to $out/name.json, console output to $out/name.log
  local name=$1
  shift
  echo "running $name" >&2
  "$@" --benchmark_out="$out/$name.json" --benchmark_out_format=json >"$out/$name.log" 2>&1 ||
    echo "$name failed (see $out/$name.log)" >&2
}

run packetindex "$bench/bench_packetindex"
run displaythreads "$bench/bench_displaythreads"
run seek "$bench/bench_seek"
run startup "$bench/bench_startup"
run trackthumbnails "$bench/bench_trackthumbnails"
run videosurface "$bench/bench_videosurface"

# Playback of the 1080p clip unpaced, against ffmpeg decoding it with the same thread count.
echo "running playback" >&2
clip=$dir/fixtures/bench-1080p.mp4
play=$dir/tests/holvik_playheadless
[[ -x $play ]] || play=$bench/holvik_playheadless
threads=$(( $(nproc) < 6 ? $(nproc) : 6 ))
{
  "$play" "$clip" --play --speed 1000 2>&1 >/dev/null | grep '^played' || true
  ffmpeg -nostdin -hide_banner -nostats -benchmark -threads "$threads" -i "$clip" -map 0:v:0 -f null - 2>&1 |
    grep -o 'rtime=[0-9.]*' || true
} >"$out/playback.log"

python3 - "$out" <<'EOF'
import json, os, re, sys

out = sys.argv[1]

def bench(name):
    try:
        with open(os.path.join(out, name + ".json")) as f:
            return json.load(f)["benchmarks"]
    except (OSError, ValueError, KeyError):
        return []

rows = []
def row(work, ours, peer, ratio, goal):
    rows.append((work, ours, peer, ratio, goal))

def fmt(value, digits=0):
    return "—" if value is None else f"{value:.{digits}f}"

def get(results, name, counter):
    """The counter of benchmark `name` (arguments included, as "BM_X/1920/1080"): its median
    where it runs repetitions, else its one run."""
    base, _, aggregate = name.partition("@")
    for b in results:
        if b["name"] != base and not b["name"].startswith(base + "/"):
            continue
        if (b.get("aggregate_name") or "") != aggregate:
            continue
        return None if b.get("error_occurred") else b.get(counter)
    return None

r = bench("packetindex")
n = "BM_PacketIndexVsFfmpeg1080p@median"
row("Index 1080p (ms)", fmt(get(r, n, "index_ms")), fmt(get(r, n, "ffmpeg_ms")),
    fmt(get(r, n, "ratio"), 2), "≤ 1.1")

r = bench("displaythreads")
n = "BM_DecodeFilterPublish1080p"
row("Decode + BGRA + publish 1080p (pictures/s)", fmt(get(r, n, "fps")), fmt(get(r, n, "ffmpeg_fps")),
    fmt(get(r, n, "ratio"), 2), "≥ 0.9")
cpu, peer_cpu = get(r, n, "cpu_ms_per_picture"), get(r, n, "ffmpeg_cpu_ms_per_picture")
row("Decode + BGRA + publish 1080p (CPU ms/picture)", fmt(cpu, 2), fmt(peer_cpu, 2),
    fmt(cpu / peer_cpu if cpu and peer_cpu else None, 2), "—")

try:
    text = open(os.path.join(out, "playback.log")).read()
    played = re.search(r"in ([0-9.]+) s", text)
    peer = re.search(r"rtime=([0-9.]+)", text)
    ours = 10.0 / float(played.group(1)) if played else None
    theirs = 10.0 / float(peer.group(1)) if peer else None
except OSError:
    ours = theirs = None
row("Play 1080p unpaced (× real time)", fmt(ours, 1), fmt(theirs, 1),
    fmt(ours / theirs if ours and theirs else None, 2), "—")

r = bench("seek")
for name, work in (("BM_PreciseSeekRandomFrames1080pGop250", "Precise seek, random, 1080p GOP 250 (ms)"),
                   ("BM_BackwardStep1080pGop250", "Step back, 1080p GOP 250 (ms)"),
                   ("BM_PreciseSeekRandomFrames2160pGop25", "Precise seek, random, 4K GOP 25 (ms)"),
                   ("BM_BackwardStep2160pGop25", "Step back, 4K GOP 25 (ms)")):
    ratio = get(r, name, "ratio")
    spread = f" ({get(r, name, 'ratio_p25'):.2f}–{get(r, name, 'ratio_p75'):.2f})" if ratio else ""
    row(work, fmt(get(r, name, "player_ms")), fmt(get(r, name, "floor_ms")),
        (fmt(ratio, 2) + spread) if ratio else "—", "≤ 1.3 (median of pairs)")

r = bench("startup")
row("Start-up to shown window, offscreen (ms)", fmt(get(r, "BM_StartupToShownWindow@median", "real_time")),
    "—", "—", "—")
row("Start-up to first paint, no file (ms)", fmt(get(r, "BM_StartupToFirstPaint", "median_ms")), "—", "—", "—")
row("Start-up to first paint, 1080p file (ms)", fmt(get(r, "BM_StartupWithFileToFirstPaint", "median_ms")),
    "—", "—", "—")

r = bench("trackthumbnails")
row("List two 1080p tracks (ms)", fmt(get(r, "BM_ListTwoTracks1080p@median", "real_time")), "—", "—", "—")
row("Reset while listing, GUI blocked (ms)", fmt(get(r, "BM_ResetWhileListing@median", "real_time"), 1),
    "—", "—", "—")

r = bench("videosurface")
for size, label in (("1920/1080", "1080p"), ("3840/2160", "4K")):
    row(f"GL upload + draw {label} (ms)",
        fmt(get(r, f"BM_GLUploadAndDraw/{size}@median", "real_time"), 2), "—", "—", "—")

headers = ("Work", "Holvik", "Peer (same run)", "Ratio", "Goal")
widths = [max(len(str(x[i])) for x in rows + [headers]) for i in range(5)]
line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
print(line(headers))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for x in rows:
    print(line(x))
EOF

# The benchmarks of the filters, the hex page, the analysis and the frame and video exports measure their
# own pairs against the libraries and tools they stand beside; their figures follow the table
# as each prints them.
for name in filters_basic filters_analysis filters_tone filters_geometry hexpaint analysis frameanalysis; do
  run "$name" "$bench/bench_$name"
done
for name in hexdigest frameexport videoexport; do
  echo "running $name" >&2
  "$bench/bench_$name" >"$out/$name.log" 2>&1 || echo "$name failed (see $out/$name.log)" >&2
done
for name in filters_basic filters_analysis filters_tone filters_geometry hexpaint analysis frameanalysis hexdigest frameexport videoexport; do
  echo
  echo "== $name"
  grep -v '^\*\*\*\|^Run on\|^CPU Caches\|^  L[0-9]\|^Load Average\|^[0-9-]*T[0-9:]' "$out/$name.log" || true
done

# The GOP analysis and page's share of the per-frame analysis' blocks.
run gopanalysis "$bench/bench_gopanalysis"
echo
echo "== gopanalysis"
grep -v '^\*\*\*\|^Run on\|^CPU Caches\|^  L[0-9]\|^Load Average\|^[0-9-]*T[0-9:]\|^holvik\.\|^parsing media\|^analysing' "$out/gopanalysis.log" || true
