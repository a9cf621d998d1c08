// Writes bench/RESULTS.md from what scripts/bench measured: the medians of the repeated runs,
// the ratios to the peers and each goal beside its figure.
//   node bench/report.mjs OUT_FOLDER STARTUP_PRODUCTS... > bench/RESULTS.md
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

// What a profile of the start-up found (perf, 5,000 products; not rewritten by each run).
const notes = `
### A lossy day (\`bench_lossy_day\`, run by hand; not in \`scripts/bench\`)

100 cash sales at the counter by the terminal's store (its screens left out: what is counted is
what the faults cost a sale): two pushes of the cart, then Proceed, pressed again once a second
for as long as the terminal refuses. Between the terminal and the stand-in a proxy resets the
connection of every 5th request, alternately before forwarding it (never applied) and after the
stand-in applied it and answered (the answer never arrives). RelWithDebInfo build, 2026-12-17,
commit 6b6a44e, 8 cores shared with builds.

| Measure | Before (2361f9f, measured for the issue: 111 sales) | 6b6a44e (100 sales) | Goal | |
| --- | --- | --- | --- | --- |
| Sales held (the payment kept to be sent again) | 9 | 0 | ≤ 1 in 50 | met |
| Sales refused at least once; longest a sale was refused | each held sale, about 60 s; 53 presses in all | 0; 0 s | none longer than 15 s | met |
| Requests; reset before applied / after applied | | 1,002; 100 / 100 | | |

A request whose exchange broke off (a reset connection, an answer cut off) is no longer at work at
the back office: read back 2 s later, what it shows is final, so neither the cart nor its payment
waits out the 60 s window, and a void or delete missing from the read-back is sent again at once.
Only a request that timed out keeps the window: it may still land, and an update or clear landing
late would undo whatever was written over the order after it.


Where the fixed cost goes, from a \`perf\` profile of the start-up at 5,000 products beside the marks
above: before the app library's entry, loading the host's 67 and the app library's 78 shared
libraries and making the \`QApplication\` (the host's own relocations take about 7 ms; loading the
10 MB app library took about 9 ms until its static libraries' symbols were kept inside it, now about
3 ms); fontconfig's matching for each new font engine (\`FcFontMatch\`, \`FcFontSort\`) takes about a
tenth of the CPU, spread over building the screens and their first paints; the start-up load is
mostly reading the 5,000 products' reply (\`JsonObjectStream\`, the records) and waiting for the
stand-in's answers (its wall time less its CPU time); building the sale screen is widgets, style
sheets and filling the grid (\`Catalogue::filteredProducts\`). The Open Shift page was built with the
sale screen though a shift was open: it is now built when first shown. At 50,000 products a profile
found a fifth of the start-up's CPU in growing lists of products a step at a time (the reply's
records, then the grid's copy of the whole menu): each step moves every product into new memory,
and first touches of new memory are dear on a virtual machine; the records now go into a list
reserved once, and the grid is handed the menu itself when every product shows. With a style sheet
on the application (since commit 118bc30), every widget handed to a new parent is polished again
with its whole subtree (\`QWidgetPrivate::setStyle_helper\` under \`QWidget::setParent\`, with
\`QCss::StyleSelector\` matching every rule of the sheet), and the sale screen builds its grid, cart
and page without parents before placing them: while the sheet held a rule for every colour token,
building the sale screen cost some 70 ms more at every menu length; it now holds rules only for the
inks in use (commit 6f8c2ae), and the step is back to about 150 ms of CPU at 5,000 products.

Where the flight's cost goes on the X display, from a \`callgrind\` count of ten flights and \`perf\`:
the flight is a small square inside the window, so each frame repaints the widgets beneath where
the square was and where it is. Product tiles and cart rows are drawn once per look and then only
copied (commit 676b38d); before, shaping their texts again at each frame took half of the
instructions. The cart panel paints its own face and stops the repaints at its edge (commit
23258d6). What is left is about 18 million instructions a flight: the flight's own scaled and
turned disc (a sixth), the copies beneath it, the Attach Customer button where it lands, and the
tap itself (the new line measured and drawn, a fifth). On the display a further third of the CPU
time is the kernel's: each frame's copy to the X server and the X reader thread's wake-ups. The
host sends frames over the connection instead of through shared memory (\`host/display_setup.h\`),
which saves the round trip that Qt's X backing store makes after each shared-memory frame before
it paints over it again: about 5 ms a flight. Frames are placed by the time since launch on a
precise 15 ms timer and painted in its call; timers wake to the millisecond, so a late frame still
lands within a 60 Hz refresh. The flight's CPU time varies with the machine's load by a quarter
from run to run; under four builds on the other cores it was 59 ms before these changes.`;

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
