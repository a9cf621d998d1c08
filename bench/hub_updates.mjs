// A busy branch as one terminal meets it: the terminal holds an open takeaway order, other
// terminals change tables' orders and that open order, and the stand-in's hub tells this terminal
// of each change, RATE times a second for SECONDS seconds: every other update names the open
// order, the rest tables' orders, and once a second another till really changes the open order
// (its lines, through the back office, which announces that change too). Counts from the
// stand-in's request journal, i.e. what the back office served: the floors' refreshes (each reads
// the floors, then every order) and the open order's reloads (each pass reads the order; when
// another till changed it, the pass reads the pending order again into the cart) per second; and
// follows the terminal's resident memory before, during and after the burst.
//   node bench/hub_updates.mjs open-order BACKOFFICE_URL CASHIER     prints the new order's id
//   node bench/hub_updates.mjs BACKOFFICE_URL JOURNAL TERMINAL_PID ORDER_ID [SECONDS [RATE]] > hub.json
// The first form opens the takeaway order, before the terminal starts, so that its start-up load
// takes it into the cart as the cashier's pending order. The burst starts once the terminal has
// joined the hub and its requests have been quiet for 3 s; ends 10 s after its requests stopped
// following the burst.
import { readFileSync, statSync } from 'node:fs';

// One product of the menu, as another till would sell it: quantity `quantity`.
const orderLines = async (base, quantity) => {
  const products = await fetch(`${base}/api/products`).then((r) => r.json());
  const p = (Array.isArray(products) ? products : products.items ?? products.data)[0];
  return [{ productId: p.id, productName: p.name, quantity, unitPrice: p.price }];
};

if (process.argv[2] === 'open-order') {
  const [, base, cashier] = process.argv.slice(2);
  const items = await orderLines(base, 1);
  const reply = await fetch(`${base}/api/orders`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ serviceType: 'Takeaway', status: 'Pending', cashierId: cashier, items }),
  });
  if (!reply.ok) throw new Error(`the open order was refused: ${reply.status} ${await reply.text()}`);
  console.log((await reply.json()).id);
  process.exit(0);
}

const [url, journal, pidText, orderIdText, secondsText = '60', rateText = '100'] = process.argv.slice(2);
const openOrderId = Number(orderIdText);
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
// The longest while between two reads of the journal during the burst: a line can be stamped up
// to that much late, so two requests a second apart can read as closer by as much.
let lastRead = 0;
let readGapMaxMs = 0;
let timingReads = false;
const readJournal = () => {
  const now = Date.now();
  if (timingReads && lastRead) readGapMaxMs = Math.max(readGapMaxMs, now - lastRead);
  lastRead = now;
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

// The updates, as the back office announces them: every other one the open takeaway order, the
// rest other terminals' dine-in orders on twenty tables.
const message = (i) =>
  JSON.stringify({
    type: 1,
    target: 'OrderUpdated',
    arguments: [
      i % 2 === 0
        ? { orderId: openOrderId, tableId: null, serviceType: 'Takeaway', branchId: '1' }
        : { orderId: 5000 + (i % 40), tableId: 1 + (i % 20), serviceType: 'Dine-in', branchId: '1' },
    ],
  }) + '\x1e';
// Another till's change of the open order: one line, its quantity one or two by turns. The product
// is read before the burst, so that the journal holds only the change itself.
const changes = []; // when each change was stored
const changedLine = (await orderLines(url, 1))[0];
const changeOpenOrder = async (quantity) => {
  const items = [{ ...changedLine, quantity }];
  const total = changedLine.unitPrice * quantity;
  const reply = await fetch(`${url}/api/orders/${openOrderId}`, {
    method: 'PUT',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ serviceType: 'Takeaway', status: 'Pending', items, subTotal: total, totalAmount: total }),
  });
  if (!reply.ok) throw new Error(`another till's change was refused: ${reply.status}`);
  changes.push(Date.now());
};
const burstStart = Date.now();
readJournal();
timingReads = true;
const firstRequest = requests.length;
let sent = 0;
let peak = before;
const samples = [];
while (sent < seconds * rate) {
  if (Math.floor((Date.now() - burstStart) / 1000) >= changes.length) await changeOpenOrder(1 + (changes.length % 2));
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
timingReads = false;
await quietFor(2000, 120000);
const settledAt = lastRequestAt();
await sleep(10000);
readJournal();
const after = rssMb();

// Refreshes and reloads a second over the burst and what its requests set going: each refresh
// reads the floors once; each pass over the open order reads it once, and reads the pending
// takeaway order again when it found another till's change. The journal's lines carry no time:
// each is stamped when this driver read it, a few milliseconds late at most.
// The terminal's requests: the other till's changes are this driver's own.
const during = requests.slice(firstRequest).filter((r) => r.path !== `PUT /api/orders/${openOrderId}`);
const burstSeconds = (burstEnd - burstStart) / 1000;
// The rate of requests that start during the burst, from the first to the last of them (counting
// them over the burst's seconds would count a fence post: one at its start, one a second later,
// ...), and the closest two, short of the truth by the longest while between two reads at most.
const figures = (all) => {
  const list = all.filter((r) => r.at <= burstEnd);
  let closest = Infinity;
  list.forEach((r, i) => {
    if (i > 0) closest = Math.min(closest, r.at - list[i - 1].at);
  });
  const span = list.length > 1 ? (list[list.length - 1].at - list[0].at) / 1000 : 0;
  return {
    count: all.length,
    per_s: span > 0 ? (list.length - 1) / span : 0,
    closest_ms: Number.isFinite(closest) ? closest : null,
  };
};
const refreshes = figures(during.filter((r) => r.path === 'GET /api/floors'));
const passes = figures(during.filter((r) => r.path === `GET /api/orders/${openOrderId}`));
const rereads = during.filter((r) => r.path === 'GET /api/orders/service-type/Takeaway/pending');
// How long each change of the open order waited for the terminal's reread of it.
const shownAfter = changes
  .map((at) => rereads.find((r) => r.at >= at)?.at - at)
  .filter((ms) => !Number.isNaN(ms));
const result = {
  updates: sent,
  open_order_id: openOrderId,
  open_order_changes: changes.length,
  burst_s: burstSeconds,
  requests: during.length,
  refreshes: refreshes.count,
  refreshes_per_s: refreshes.per_s,
  closest_refreshes_ms: refreshes.closest_ms,
  open_order_reloads: passes.count,
  open_order_reloads_per_s: passes.per_s,
  closest_open_order_reloads_ms: passes.closest_ms,
  open_order_rereads: rereads.length,
  open_order_reads_per_s: passes.per_s + figures(rereads).per_s,
  changes_read_back: shownAfter.length,
  change_read_back_max_ms: shownAfter.length ? Math.max(...shownAfter) : null,
  journal_read_gap_max_ms: readGapMaxMs,
  requests_ended_after_burst_s: Math.max(0, (settledAt - burstEnd) / 1000),
  rss_before_mb: before,
  rss_peak_mb: peak,
  rss_after_mb: after,
  rss_samples_mb: samples.map((s) => Math.round(s.rss * 10) / 10),
};
console.log(JSON.stringify(result, null, 1));
