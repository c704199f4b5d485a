#!/usr/bin/env bash
# Prints the bench table (Markdown) from the raw results that scripts/bench left in <dir>.
# Usage: bench/table.sh <dir>
set -euo pipefail
dir=$1

# summary <file> <name> <field> — "median min max" of field=value over the lines of <name>.
summary() {
  [ -f "$1" ] || { echo "- - -"; return; }
  awk -v name="$2" -v key="$3" '$1 == name {
      for (i = 2; i <= NF; i++) { split($i, kv, "="); if (kv[1] == key && kv[2] != "-") v[n++] = kv[2] + 0 }
    }
    END {
      if (n == 0) { print "- - -"; exit }
      for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      m = (n % 2) ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2
      print m, v[0], v[n - 1]
    }' "$1"
}

# field <line> <key> — the value of key=value in a line.
field() { sed -n "s/.*[ ^]$2=\([^ ]*\).*/\1/p" <<<" $1"; }

# gbench <csv> <benchmark> <statistic> — cpu_time in ns of an aggregate row.
gbench() {
  [ -f "$1" ] || return 0
  awk -F, -v want="\"$2_$3\"" '$1 == want {
      t = $4; u = $5
      if (u == "us") t *= 1e3; else if (u == "ms") t *= 1e6; else if (u == "s") t *= 1e9
      print t }' "$1"
}

fmt() { awk -v v="$1" -v d="$2" -v s="$3" 'BEGIN { if (v == "-" || v == "") print "–"; else printf "%.*f%s\n", d, v / s, "" }'; }
range() {  # range <median> <min> <max> <digits> <scale> <unit>
  [ "$1" = "-" ] && { echo "–"; return; }
  echo "$(fmt "$1" "$4" "$5")${6:+ $6} ($(fmt "$2" "$4" "$5")–$(fmt "$3" "$4" "$5"))"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "–"; else printf "%.2f×\n", a / b }'; }
met() { awk -v c="$1" 'BEGIN { print (c ? "yes" : "**no**") }'; }
le() { awk -v a="$1" -v b="$2" 'BEGIN { print (a != "-" && b != "-" && a <= b) ? 1 : 0 }'; }

desk=$dir/linux_desktop.txt
rounds=$( [ -f "$desk" ] && awk '$1 == "program" && /rss_kb=/' "$desk" | wc -l || echo 0)
starts=$( [ -f "$desk" ] && awk '$1 == "program"' "$desk" | wc -l || echo 0)
echo "Varnok bench, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)" \
  "at the end; $rounds rounds, ${BENCH_IDLE:-60} s idle, memory read ${BENCH_SETTLE:-20} s after launch;" \
  "start-up from $starts launches of each."
echo
echo "| Measure | Varnok | Baseline | Ratio | Goal | Met |"
echo "|---|---|---|---|---|---|"

row_vs_baseline() {  # <label> <field> <digits> <scale> <unit> <goal-ratio>
  read -r pm pl ph < <(summary "$desk" program "$2")
  read -r bm bl bh < <(summary "$desk" baseline "$2")
  local r
  r=$(ratio "$pm" "$bm")
  echo "| $1 | $(range "$pm" "$pl" "$ph" "$3" "$4" "$5") | $(range "$bm" "$bl" "$bh" "$3" "$4" "$5") |" \
    "$r | ≤ $6× baseline | $(met "$(awk -v a="$pm" -v b="$bm" -v g="$6" 'BEGIN { print (a != "-" && b != "-" && a <= g * b) }')") |"
}
row_vs_baseline "Linux: start → window mapped" window_ms 0 1 ms 1.0
row_vs_baseline "Linux: start → tray icon docked" tray_ms 0 1 ms 1.0
row_vs_baseline "Linux: resident memory (RSS) after settling" rss_kb 1 1024 MiB 0.95
row_vs_baseline "Linux: unshared memory (USS) after settling" uss_kb 1 1024 MiB 0.95
read -r pm pl ph < <(summary "$desk" program calls)
read -r bm bl bh < <(summary "$desk" baseline calls)
tick=$(awk -v i="${BENCH_IDLE:-60}" 'BEGIN { print (i >= 60 ? " (one minute tick)" : "") }')
echo "| Linux: system calls in ${BENCH_IDLE:-60} s idle$tick | $(range "$pm" "$pl" "$ph" 0 1 "") |" \
  "$(range "$bm" "$bl" "$bh" 0 1 "") | $(ratio "$pm" "$bm") | ≤ baseline | $(met "$(le "$pm" "$bm")") |"
read -r pm pl ph < <(summary "$desk" program wakeups)
read -r bm bl bh < <(summary "$desk" baseline wakeups)
echo "| Linux: wake-ups between minute ticks | $(range "$pm" "$pl" "$ph" 0 1 "") |" \
  "$(range "$bm" "$bl" "$bh" 0 1 "") | – | 0 | $(met "$(le "$ph" 0)") |"

# Between two refreshes, on each desktop (bench/idle_linux.sh): nothing should wake the program.
idle_rows() {
  local mode label line w
  for mode in none xembed sni; do
    line=$(grep "^$mode " "$dir/idle_linux.txt" 2>/dev/null || true)
    [ -n "$line" ] || continue
    case $mode in
      none) label="no tray host (openbox alone)" ;;
      xembed) label="XEmbed tray host (tint2)" ;;
      sni) label="StatusNotifierItem host (xfce4-panel)" ;;
    esac
    w=$(field "$line" wakeups)
    echo "| Linux: $(field "$line" window_s) s between refreshes, $label: system calls / context switches / wake-ups |" \
      "$(field "$line" calls) / $(field "$line" ctxsw) / $w | – | – | 0 wake-ups | $(met "$(le "$w" 0)") |"
  done
}
idle_rows

decode=$(gbench "$dir/smart_decode.csv" "BM_DecodeFreshList/30" median)
decode_sd=$(gbench "$dir/smart_decode.csv" "BM_DecodeFreshList/30" stddev)
echo "| Decoding two sectors (30 attributes, fresh list) | $(fmt "${decode:--}" 0 1) ns ± $(fmt "${decode_sd:--}" 0 1) | – | – | ≤ 100 ns | $(met "$(le "${decode:--}" 100)") |"
if [ -f "$dir/refresh_linux.txt" ]; then
  line=$(grep '^refresh_ns' "$dir/refresh_linux.txt" || true)
  m=$(field "$line" own_median) l=$(field "$line" own_min) h=$(field "$line" own_max)
  echo "| Linux: one refresh less the drive's time — the program's own work (wall; repaints queued) | $(range "${m:--}" "${l:--}" "${h:--}" 1 1000 µs) | – | – | ≤ 50 µs | $(met "$(le "${m:--}" 50000)") |"
  m=$(field "$line" cpu_median) l=$(field "$line" cpu_min) h=$(field "$line" cpu_max)
  echo "| Linux: the same with the repaints it sets off (processor, Qt painting to Xvfb) | $(range "${m:--}" "${l:--}" "${h:--}" 1 1000 µs) | – | – | – (reported) | – |"
fi
if [ -f "$dir/refresh_decision.csv" ]; then
  base=$(gbench "$dir/refresh_decision.csv" BM_RefreshDecisions median)
  with=$(gbench "$dir/refresh_decision.csv" BM_RefreshDecisionsWithHealth median)
  extra=$(awk -v a="${with:--}" -v b="${base:--}" 'BEGIN { if (a == "" || b == "" || a == "-" || b == "-") print "-"; else print a - b }')
  echo "| A refresh's decisions (30 attributes) with the health check and warnings, over without, same run | $(fmt "$extra" 0 1) ns ($(fmt "${base:--}" 0 1) → $(fmt "${with:--}" 0 1) ns) | – | – | ≤ 5 µs more | $(met "$(le "$extra" 5000)") |"
fi
gauge=$(gbench "$dir/gauge_layout.csv" BM_WindowGaugeLayout median)
gauge_sd=$(gbench "$dir/gauge_layout.csv" BM_WindowGaugeLayout stddev)
echo "| Gauge layout (the window's 100 × 65 gauge) | $(fmt "${gauge:--}" 1 1000) µs ± $(fmt "${gauge_sd:--}" 1 1000) | – | – | ≤ 20 µs | $(met "$(le "${gauge:--}" 20000)") |"
if [ -f "$dir/nvme_decode.csv" ]; then
  nvme=$(gbench "$dir/nvme_decode.csv" BM_NvmeLogDecode median)
  nvme_sd=$(gbench "$dir/nvme_decode.csv" BM_NvmeLogDecode stddev)
  echo "| NVMe health-log decode | $(fmt "${nvme:--}" 0 1) ns ± $(fmt "${nvme_sd:--}" 0 1) | – | – | – | – |"
else
  echo "| NVMe health-log decode | not built yet (bench_nvme_decode) | – | – | – | – |"
fi

if [ -f "$dir/exe_size.txt" ]; then
  size=$(cat "$dir/exe_size.txt")
  echo "| Windows: quorvex.exe stripped | $(awk -v s="$size" 'BEGIN { printf "%.0f KiB (%d bytes)", s / 1024, s }') | – | – | ≤ 400 KiB | $(met "$(le "$size" 409600)") |"
fi
if [ -f "$dir/exe_size.txt" ] && ! grep -qs '^refresh_ns' "$dir/wine.txt"; then
  echo "| Windows under Wine: refresh and soak | not measured: Wine did not run the bench (wine.txt.err) | – | – | ≤ 50 µs; flat | **no** |"
elif [ -f "$dir/wine.txt" ]; then
  line=$(grep '^refresh_ns' "$dir/wine.txt" || true)
  m=$(field "$line" own_median) l=$(field "$line" own_min) h=$(field "$line" own_max)
  echo "| Windows under Wine: one refresh less the drive's time — the program's own work (wall; repaints queued) | $(range "${m:--}" "${l:--}" "${h:--}" 0 1000 µs) | – | – | ≤ 50 µs | $(met "$(le "${m:--}" 50000)") |"
  m=$(field "$line" wall_median) l=$(field "$line" wall_min) h=$(field "$line" wall_max)
  c=$(field "$line" cpu_mean)
  echo "| Windows under Wine: the same with the repaints it sets off (wall; processor mean $(fmt "${c:--}" 0 1000) µs) | $(range "${m:--}" "${l:--}" "${h:--}" 0 1000 µs) | – | – | – (reported) | – |"
fi

# Soaks: the change from the first checkpoint after warm-up to the last.
soak_delta() {  # <file> <key> — last minus the second checkpoint's value
  awk -v key="$2" '/^checkpoint/ {
      for (i = 3; i <= NF; i++) { split($i, kv, "="); if (kv[1] == key) v[n++] = kv[2] }
    }
    END { if (n < 3 || v[1] == "-" || v[1] < 0) print "-"; else print v[n - 1] - v[1] }' "$1"
}
soak_span() { awk '/^checkpoint/ { c[n++] = $2 } END { if (n >= 3) print c[1] "→" c[n - 1]; else print "-" }' "$1"; }
if [ -f "$dir/soak_linux.txt" ]; then
  f=$dir/soak_linux.txt
  rss=$(soak_delta "$f" rss_kb) fds=$(soak_delta "$f" handles) xr=$(soak_delta "$f" x_resources)
  xb=$(soak_delta "$f" x_pixmap_bytes)
  flat=$(awk -v r="$rss" -v f="$fds" -v x="$xr" -v b="$xb" 'BEGIN { print (r != "-" && r <= 256 && f == 0 && x == 0 && b == 0) }')
  echo "| Linux soak, refreshes $(soak_span "$f"): change in RSS / descriptors / X resources / X pixmap bytes | $rss KiB / $fds / $xr / $xb | – | – | flat (RSS ≤ +256 KiB, rest 0) | $(met "$flat") |"
fi
if grep -qs '^checkpoint' "$dir/wine.txt"; then
  f=$dir/wine.txt
  gdi=$(soak_delta "$f" gdi) user=$(soak_delta "$f" user) handles=$(soak_delta "$f" handles)
  priv=$(soak_delta "$f" private_kb)
  first_gdi=$(awk '/^checkpoint/ { for (i = 3; i <= NF; i++) if ($i ~ /^gdi=/) { sub("gdi=", "", $i); print $i; exit } }' "$f")
  counted=$(awk -v g="$first_gdi" 'BEGIN { print (g > 0) }')
  flat=$(awk -v g="$gdi" -v u="$user" -v h="$handles" -v p="$priv" -v c="$counted" 'BEGIN { print (c && g == 0 && u == 0 && h == 0 && p != "-" && p <= 256) }')
  echo "| Windows soak under Wine, refreshes $(soak_span "$f"): change in GDI / USER objects / handles / private KiB | $gdi / $user / $handles / $priv | – | – | flat (0 / 0 / 0 / ≤ +256) | $(met "$flat") |"
fi
