// A busy branch as one terminal meets it: other terminals change tables' orders and the stand-in's
// hub tells this terminal of each change, RATE times a second for SECONDS seconds. Counts the
// terminal's refreshes (each reads the floors, then every order) per second from the stand-in's
// request journal, and follows the terminal's resident memory before, during and after the burst.
//   node bench/hub_updates.mjs BACKOFFICE_URL JOURNAL TERMINAL_PID [SECONDS [RATE]] > hub.json
// Starts once the terminal has joined the hub and its requests have been quiet for 3 s; ends 10 s
// after its requests stopped following the burst (its own timer still reads the floors every few
// seconds, which counts as a refresh too).
import { readFileSync, statSync } from 'node:fs';

const [url, journal, pidText, secondsText = '60', rateText = '100'] = process.argv.slice(2);
const pid = Number(pidText);
const seconds = Number(secondsText);
const rate = Number(rateText);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const rssMb = () => {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]) / 1024;
};
// The journal holds one request a line, as the stand-in received them.
let journalRead = 0;
let pending = '';
const requests = []; // { at, path }
const readJournal = () => {
  const size = statSync(journal).size;
  if (size < journalRead) journalRead = 0;
  if (size === journalRead) return;
  const text = readFileSync(journal).subarray(journalRead, size).toString('utf8');
  journalRead = size;
  const lines = (pending + text).split('\n');
  pending = lines.pop();
  const at = Date.now();
  for (const line of lines) {
    if (!line) continue;
    try {
      const entry = JSON.parse(line);
      requests.push({ at, path: `${entry.method} ${entry.path}` });
    } catch {
      // a line being written: read whole next time
    }
  }
};
const lastRequestAt = () => (requests.length ? requests[requests.length - 1].at : 0);
const quietFor = async (ms, limitMs) => {
  const until = Date.now() + limitMs;
  while (Date.now() < until) {
    readJournal();
    if (Date.now() - Math.max(lastRequestAt(), start) >= ms) return true;
    await sleep(100);
  }
  return false;
};

const start = Date.now();
// The terminal joins the hub at the end of its start-up load.
for (;;) {
  const joined = await fetch(`${url}/__control/hub`).then((r) => r.json());
  if (joined.connections > 0) break;
  if (Date.now() - start > 120000) throw new Error('the terminal never joined the hub');
  await sleep(200);
}
if (!(await quietFor(3000, 60000))) throw new Error('the terminal never went quiet');
const before = rssMb();

// The updates: other terminals' dine-in orders on twenty tables, as the back office announces them.
const message = (i) =>
  JSON.stringify({
    type: 1,
    target: 'OrderUpdated',
    arguments: [{ orderId: 5000 + (i % 40), tableId: 1 + (i % 20), serviceType: 'Dine-in', branchId: '1' }],
  }) + '\x1e';
const burstStart = Date.now();
const firstRequest = requests.length;
let sent = 0;
let peak = before;
const samples = [];
while (sent < seconds * rate) {
  const due = Math.min(seconds * rate, Math.floor(((Date.now() - burstStart) / 1000) * rate) + 1);
  if (due > sent) {
    let frame = '';
    for (; sent < due; ++sent) frame += message(sent);
    await fetch(`${url}/__control/hub/send`, { method: 'POST', body: JSON.stringify({ frame }) });
  }
  readJournal();
  const rss = rssMb();
  peak = Math.max(peak, rss);
  if (samples.length === 0 || Date.now() - samples[samples.length - 1].at >= 1000) samples.push({ at: Date.now(), rss });
  await sleep(1000 / rate / 2);
}
const burstEnd = Date.now();
await quietFor(2000, 120000);
const settledAt = lastRequestAt();
await sleep(10000);
readJournal();
const after = rssMb();

// Refreshes a second over the burst and what its requests set going: each refresh reads the
// floors once.
const during = requests.slice(firstRequest);
const refreshes = during.filter((r) => r.path === 'GET /api/floors');
const perSecond = new Map();
for (const r of refreshes) {
  const second = Math.floor((r.at - burstStart) / 1000);
  perSecond.set(second, (perSecond.get(second) || 0) + 1);
}
const burstSeconds = (burstEnd - burstStart) / 1000;
const result = {
  updates: sent,
  burst_s: burstSeconds,
  requests: during.length,
  refreshes: refreshes.length,
  refreshes_per_s: refreshes.length / burstSeconds,
  max_refreshes_in_a_second: Math.max(0, ...perSecond.values()),
  requests_ended_after_burst_s: Math.max(0, (settledAt - burstEnd) / 1000),
  rss_before_mb: before,
  rss_peak_mb: peak,
  rss_after_mb: after,
  rss_samples_mb: samples.map((s) => Math.round(s.rss * 10) / 10),
};
console.log(JSON.stringify(result, null, 1));
