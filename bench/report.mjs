// Writes bench/RESULTS.md from what scripts/bench measured: the medians of the repeated runs,
// the ratios to the peers and each goal beside its figure.
//   KEEP_FROM=bench/RESULTS.md node bench/report.mjs OUT_FOLDER STARTUP_PRODUCTS... > NEW_RESULTS.md
import { existsSync, readFileSync } from 'node:fs';
import { execSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';

const [out, ...startupProducts] = process.argv.slice(2);
const read = (name) => (existsSync(path.join(out, name)) ? readFileSync(path.join(out, name), 'utf8') : null);

const benchmarks = {};
for (const program of ['bench_printing', 'bench_catalogue', 'bench_cart', 'bench_sale_screen']) {
  const text = read(`${program}.json`);
  if (!text) continue;
  for (const b of JSON.parse(text).benchmarks) {
    if (b.run_type === 'aggregate' && b.aggregate_name === 'median') benchmarks[b.run_name] = b;
  }
}
const toMs = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 };
// CPU time: on a shared machine wall time also counts the waits for a core. A goal the cashier
// meets in wall time (the tap) is measured in wall time.
const ms = (name) => (benchmarks[name] ? benchmarks[name].cpu_time * toMs[benchmarks[name].time_unit] : null);
const wallMs = (name) => (benchmarks[name] ? benchmarks[name].real_time * toMs[benchmarks[name].time_unit] : null);
const counter = (name, key) => (benchmarks[name] && key in benchmarks[name] ? benchmarks[name][key] : null);
const display = (read('display.txt') || '').trim().split(' ');
const shownOn = display[0] ? `, on a headless X display at ${display[1].replace('x', ' × ')}` : ', offscreen';
const peers = read('peers.json') ? JSON.parse(read('peers.json')) : {};

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const startupRuns = (products) =>
  (read(`startup-${products}/runs.txt`) || '').trim().split('\n').filter(Boolean).map((l) => l.split(' ').map(Number));

const fmt = (value, unit) => {
  if (value === null || Number.isNaN(value)) return 'not run';
  if (unit === 'µs') return `${(value * 1e3).toFixed(1)} µs`;
  if (unit === 'MB') return `${value.toFixed(1)} MB`;
  return value >= 100 ? `${value.toFixed(0)} ms` : `${value.toFixed(value >= 10 ? 1 : 3)} ms`;
};
const verdict = (value, ok) => (value === null ? '–' : ok ? 'met' : '**missed**');
const rows = [];
const row = (measure, figure, comparison, goal, met) => rows.push(`| ${measure} | ${figure} | ${comparison} | ${goal} | ${met} |`);

// Receipt: the printer needs rows / 8 mm of paper (203 dpi) at 250 mm/s.
const receipt = ms('receiptToJob');
const receiptRows = benchmarks.receiptToJob ? benchmarks.receiptToJob.rows : null;
const printMs = receiptRows ? (receiptRows / 8 / 250) * 1e3 : null;
const share = receipt !== null && printMs ? (receipt / printMs) * 100 : null;
row('Receipt, 40 lines Khmer and English: document to complete ESC/POS job, 576 dots', fmt(receipt),
  printMs ? `${share.toFixed(2)} % of the ${printMs.toFixed(0)} ms an 80 mm printer at 250 mm/s needs for its ${receiptRows} rows (${(receiptRows / 8).toFixed(0)} mm)` : '',
  '< 0.5 % of the printing time', verdict(share, share !== null && share < 0.5));

// Raster on equal terms: the terminal's step and each peer's timed alike (one untimed call, then
// one call per repetition as the process's CPU), the same picture in, GS v 0 out. receiptline
// decodes the PNG it is handed inside its step; its PNG decode alone is taken off.
const rasterHot = ms('pictureToRaster');
row('Picture to raster alone, 576 × 2000, in a hot loop (one thread\'s CPU)', fmt(rasterHot), '', '', '');
const raster = ms('pictureToRasterAsPeers/iterations:1/process_time');
const rasterBench = benchmarks['pictureToRasterAsPeers/iterations:1/process_time'];
const decode = peers['receiptline PNG decode']?.median_ms ?? null;
const peerTimes = Object.entries(peers)
  .filter(([name]) => !name.endsWith('decode'))
  .map(([name, p]) => {
    const net = name === 'receiptline' && decode !== null ? p.median_ms - decode : p.median_ms;
    const what = name === 'receiptline' && decode !== null ? `${fmt(p.median_ms)} less its PNG decode ${fmt(decode)} = ${fmt(net)}` : fmt(net);
    return { name, net, text: `${name} (${p.command ?? '?'}, ${p.output_bytes} bytes): ${what} (${raster ? (net / raster).toFixed(0) : '?'}×)` };
  });
const fastest = peerTimes.length ? Math.min(...peerTimes.map((p) => p.net)) : null;
const speedup = raster && fastest ? fastest / raster : null;
const ours = rasterBench ? `terminal (${rasterBench.gsv0 ? 'GS v 0' : '?'}, ${Math.round(rasterBench.bytes)} bytes); ` : '';
row('Picture to raster alone, 576 × 2000, on the peers\' terms: one call per repetition, process CPU', fmt(raster),
  ours + peerTimes.map((p) => p.text).join('; '),
  '≥ 100× faster than the faster peer', verdict(speedup, speedup !== null && speedup >= 100));

const bare = ms('bareParse');
const catalogue = ms('replyToProductGrid');
const catalogueRatio = bare && catalogue ? catalogue / bare : null;
row('Catalogue, 10,000 products: bare parse of the reply text (nlohmann)', fmt(bare), '', '', '');
row('Catalogue, 10,000 products: a new list\'s reply text to records and the product grid painted', fmt(catalogue),
  catalogueRatio ? `${catalogueRatio.toFixed(2)}× the bare parse` : '', '< 1.2× the bare parse',
  verdict(catalogueRatio, catalogueRatio !== null && catalogueRatio < 1.2));

const cart20 = ms('addRepriceAndDocument/20');
const cart200 = ms('addRepriceAndDocument/200');
row('Cart in the store alone: add, amounts, order document; 20 lines', fmt(cart20, 'µs'), '', '', '');
row('Cart in the store alone: add, amounts, order document; 200 lines', fmt(cart200, 'µs'), '', '< 50 µs',
  verdict(cart200, cart200 !== null && cart200 * 1e3 < 50));
// The record a push puts in the data folder before its request goes, in wall time: a file written
// and renamed, off the tap's thread.
const record20 = wallMs('recordBeforeAPush/20');
const record200 = wallMs('recordBeforeAPush/200');
row('A push\'s record in the data folder before the request (shape and file, no sync), wall time; 20 lines',
  fmt(record20, 'µs'), 'written off the tap\'s thread before each push below goes', '', '');
row('A push\'s record in the data folder before the request (shape and file, no sync), wall time; 200 lines',
  fmt(record200, 'µs'), 'written off the tap\'s thread before each push below goes', '', '');
const screen20 = wallMs('tapToRepaintedCart/20/real_time');
const screen200 = wallMs('tapToRepaintedCart/200/real_time');
row(`Sale screen${shownOn}: tap on a tile to the repainted cart and the flight's first frame, wall time; 20 lines`,
  fmt(screen20), '', '', '');
row(`Sale screen${shownOn}: tap on a tile to the repainted cart and the flight's first frame, wall time; 200 lines`,
  fmt(screen200), '', '< 8 ms', verdict(screen200, screen200 !== null && screen200 < 8));
// The same tap while another program writes and syncs 200 MB in a loop on the data folder's disk.
const besideDisk = wallMs('tapBesideADiskWriter/200/real_time');
// The push goes on after the tap (its record on the disk, the request, the answer): what a
// checkout right after the tap waits for.
const pushed = counter('tapToRepaintedCart/200/real_time', 'push_answered_median_ms');
const pushedBeside = counter('tapBesideADiskWriter/200/real_time', 'push_answered_median_ms');
const pushes = pushed !== null && pushedBeside !== null
  ? `; the tap's push answered ${fmt(pushedBeside)} after the tap (${fmt(pushed)} without the writer)` : '';
row(`Sale screen${shownOn}: the same tap at 200 lines while another program writes and syncs 200 MB in a loop on the data folder's disk, wall time`,
  fmt(besideDisk), besideDisk !== null && screen200 ? `${(besideDisk / screen200).toFixed(2)}× the tap without it${pushes}` : '',
  '≤ 2× the tap without it', verdict(besideDisk, besideDisk !== null && screen200 !== null && besideDisk <= 2 * screen200));
const flightName = 'wholeFlight/iterations:10/process_time';
const flight = ms(flightName);
row(`Sale screen${shownOn}: one whole add-to-cart flight, process CPU`, fmt(flight), '', '< 30 ms',
  verdict(flight, flight !== null && flight < 30));
const gapMax = counter(flightName, 'frame_gap_max_ms');
const gapMedian = counter(flightName, 'frame_gap_median_ms');
const frames = counter(flightName, 'frames');
row(`Sale screen${shownOn}: the flight's frames, largest gap between two in a repetition of 10 flights`, fmt(gapMax),
  gapMedian !== null ? `median gap ${fmt(gapMedian)}; ${frames.toFixed(1)} frames a flight` : '', '≤ 17 ms',
  verdict(gapMax, gapMax !== null && gapMax <= 17));

// Goals by menu length: wall time and peak memory to the painted catalogue.
const startupGoals = { 5000: [700, 90], 50000: [2500, 200] };
let startupCount = 0;
for (const products of startupProducts) {
  const runs = startupRuns(products);
  startupCount = Math.max(startupCount, runs.length);
  const startupMs = runs.length ? median(runs.map((r) => r[0])) : null;
  const peakMb = runs.length ? median(runs.map((r) => r[1])) / 1024 : null;
  const [goalMs, goalMb] = startupGoals[products] ?? [null, null];
  const count = Number(products).toLocaleString('en');
  row(`Start-up, ${count} products, shift open: process start to the sale screen's catalogue painted`, fmt(startupMs), '',
    goalMs ? `< ${goalMs >= 1000 ? `${goalMs / 1000} s` : `${goalMs} ms`}` : '',
    goalMs ? verdict(startupMs, startupMs !== null && startupMs < goalMs) : '');
  row(`Start-up, ${count} products: peak memory (maximum resident set)`, fmt(peakMb, 'MB'), '',
    goalMb ? `< ${goalMb} MB` : '', goalMb ? verdict(peakMb, peakMb !== null && peakMb < goalMb) : '');
}

// Live updates: a minute of hub updates against the terminal on the sale screen (one run).
const hub = read('hub.json') ? JSON.parse(read('hub.json')) : null;
if (hub) {
  const rate = Math.round(hub.updates / hub.burst_s);
  const grew = hub.rss_after_mb - hub.rss_before_mb;
  // The journal's lines are stamped when the driver reads them, late by as much as the longest
  // while between two of its reads (on a busy machine the driver waits for a core too): two
  // requests a second apart can read as closer by that much.
  const lateness = hub.journal_read_gap_max_ms ?? 50;
  const onceASecond = (perSecond, closestMs) =>
    perSecond <= 1.005 && (closestMs === null || closestMs + lateness >= 1000);
  const what = `${rate} hub updates a second for ${hub.burst_s.toFixed(0)} s on the sale screen, half of them naming its open takeaway order, which another till changes once a second`;
  row(`Live updates: ${what}: refreshes (the floors and every order read again)`,
    `${hub.refreshes_per_s.toFixed(2)} a second`,
    `the closest two ${hub.closest_refreshes_ms} ms apart as the journal was read (read at most ${lateness} ms apart); ${hub.requests} requests in all for ${hub.updates} updates, the last ${hub.requests_ended_after_burst_s.toFixed(1)} s after the burst`,
    '≤ 1 a second', verdict(hub.refreshes_per_s, onceASecond(hub.refreshes_per_s, hub.closest_refreshes_ms)));
  if ('open_order_reloads_per_s' in hub) {
    row(`Live updates: ${what}: the open order's reloads (each reads the order; ${hub.open_order_rereads} of ${hub.open_order_reloads} found a change and read it into the cart)`,
      `${hub.open_order_reloads_per_s.toFixed(2)} a second`,
      `the closest two ${hub.closest_open_order_reloads_ms} ms apart as the journal was read; ${hub.open_order_reads_per_s.toFixed(2)} reads of the open order a second in all; ${hub.changes_read_back} of ${hub.open_order_changes} changes read back, the slowest after ${hub.change_read_back_max_ms} ms`,
      '≤ 1 a second', verdict(hub.open_order_reloads_per_s,
        onceASecond(hub.open_order_reloads_per_s, hub.closest_open_order_reloads_ms)));
  }
  row('Live updates: resident memory 10 s after the burst\'s requests ended', fmt(hub.rss_after_mb, 'MB'),
    `${fmt(hub.rss_before_mb, 'MB')} before the burst (${grew >= 0 ? '+' : '−'}${fmt(Math.abs(grew), 'MB')}), peak ${fmt(hub.rss_peak_mb, 'MB')}`,
    'within 10 MB of before', verdict(grew, Math.abs(grew) <= 10));
}

// Where start-up goes, from the marks the terminal takes on the way (wall time since the launch
// and the process's CPU time at each step, medians over the runs).
const marksOf = (products) =>
  (read(`startup-${products}/marks.txt`) || '').trim().split('\n').filter(Boolean).map((line) =>
    line.split(', ').map((m) => {
      const found = m.match(/^(.*) ([0-9.]+)\/([0-9.]+) ms$/);
      return found ? { step: found[1], wall: Number(found[2]), cpu: Number(found[3]) } : null;
    }).filter(Boolean));
const breakdown = [];
for (const products of startupProducts) {
  const runs = marksOf(products);
  if (!runs.length) continue;
  const steps = runs[0].map((m) => m.step);
  const count = Number(products).toLocaleString('en');
  breakdown.push(`\n### Start-up, ${count} products, step by step (medians of ${runs.length} runs)\n`);
  breakdown.push('| Step reached | Wall since launch | Wall for the step | Process CPU for the step |');
  breakdown.push('| --- | --- | --- | --- |');
  let lastWall = 0;
  let lastCpu = 0;
  for (const step of steps) {
    const at = runs.map((r) => r.find((m) => m.step === step)).filter(Boolean);
    const wall = median(at.map((m) => m.wall));
    const cpu = median(at.map((m) => m.cpu));
    breakdown.push(`| ${step} | ${fmt(wall)} | ${fmt(wall - lastWall)} | ${fmt(cpu - lastCpu)} |`);
    lastWall = wall;
    lastCpu = cpu;
  }
}

// The sections written by hand (measures run by hand, profiles, the soak) follow a marker in the
// file this run replaces (KEEP_FROM): they are carried over whole, never rewritten from a copy here.
const handMarker = '<!-- Written by hand from here on: scripts/bench keeps what follows. -->';
const keepFrom = process.env.KEEP_FROM;
const previous = keepFrom && existsSync(keepFrom) ? readFileSync(keepFrom, 'utf8') : '';
const notes = previous.includes(handMarker) ? `\n${previous.slice(previous.indexOf(handMarker)).trimEnd()}` : '';

let commit = '';
try {
  commit = execSync('git rev-parse --short HEAD', { encoding: 'utf8' }).trim();
} catch {
  commit = 'unknown';
}
const repetitions = Object.values(benchmarks)[0]?.repetitions ?? '?';
const cpus = (read('cpus.txt') || '').trim();

console.log(`# Benchmark results

Written by \`scripts/bench\` (Release build); do not edit by hand. Each figure is the median of
${repetitions} repetitions in CPU time, the peers' too (on a shared machine wall time also counts the
waits for a core), but for the tap, which the cashier waits for in wall time. The sale screen, the
start-up and the live updates are shown on a headless X display (Xvfb) at 1366 × 768 in a
frameless window that fills it, selling takeaway, so the product grid is in view; start-up (wall time, process start to the sale screen's catalogue painted with
every product loaded and a shift open) and peak memory are the medians of ${startupCount} runs of the
terminal for each menu length; the live updates are one run of a minute. Peers run on the same
picture in the same run.

Commit ${commit}, ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC, ${os.cpus()[0]?.model ?? 'unknown CPU'} × ${os.cpus().length}, ${(os.totalmem() / 2 ** 30).toFixed(0)} GiB, load average ${(read('load.txt') || '?').trim()} at the start${read('load-end.txt') ? ` and ${read('load-end.txt').trim()} at the end` : ''}${cpus ? `, every measure pinned to cores ${cpus.replace('-', '–')} (\`taskset\`; the build ran unpinned)` : ''}.

| Measure | Median | Compared | Goal | |
| --- | --- | --- | --- | --- |
${rows.join('\n')}
${breakdown.join('\n')}${notes}`);
