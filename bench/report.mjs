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
// CPU time: on a shared machine wall time also counts the waits for a core.
const ms = (name) => (benchmarks[name] ? benchmarks[name].cpu_time * toMs[benchmarks[name].time_unit] : null);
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

const raster = ms('pictureToRaster');
const peerNames = Object.keys(peers);
const fastest = peerNames.length ? Math.min(...peerNames.map((n) => peers[n].median_ms)) : null;
const speedup = raster && fastest ? fastest / raster : null;
row('Picture to raster alone, 576 × 2000', fmt(raster),
  peerNames.map((n) => `${n} ${fmt(peers[n].median_ms)} (${raster ? (peers[n].median_ms / raster).toFixed(1) : '?'}×)`).join('; '),
  '≥ 40× faster than the faster peer', verdict(speedup, speedup !== null && speedup >= 40));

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
const screen20 = ms('tapToRepaintedCart/20');
const screen200 = ms('tapToRepaintedCart/200');
row('Sale screen: tap on a tile to the repainted cart and the flight\'s first frame; 20 lines', fmt(screen20), '', '', '');
row('Sale screen: tap on a tile to the repainted cart and the flight\'s first frame; 200 lines', fmt(screen200), '',
  '< 8 ms', verdict(screen200, screen200 !== null && screen200 < 8));
const flight = ms('wholeFlight/iterations:10/process_time');
row('Sale screen: one whole add-to-cart flight, process CPU', fmt(flight), '', '< 30 ms',
  verdict(flight, flight !== null && flight < 30));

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

let commit = '';
try {
  commit = execSync('git rev-parse --short HEAD', { encoding: 'utf8' }).trim();
} catch {
  commit = 'unknown';
}
const repetitions = Object.values(benchmarks)[0]?.repetitions ?? '?';
console.log(`# Benchmark results

Written by \`scripts/bench\` (Release build); do not edit by hand. Each figure is the median of
${repetitions} repetitions in CPU time, the peers' too (on a shared machine wall time also counts the
waits for a core); start-up (wall time, process start to the sale screen's catalogue painted with
every product loaded and a shift open) and peak memory are the medians of ${startupCount} runs of the
terminal for each menu length. Peers run on the same picture in the same run.

Commit ${commit}, ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC, ${os.cpus()[0]?.model ?? 'unknown CPU'} × ${os.cpus().length}, ${(os.totalmem() / 2 ** 30).toFixed(0)} GiB, load average ${(read('load.txt') || '?').trim()} at the start.

| Measure | Median | Compared | Goal | |
| --- | --- | --- | --- | --- |
${rows.join('\n')}`);
