// Times the peers' picture-to-ESC/POS-raster step on the PNG given, on the terms the terminal's
// raster bench (bench_printing, pictureToRasterAsPeers) is timed on: one untimed call, then each
// repetition is one call, timed as the process's CPU (garbage collection included), and the
// median of the repetitions is kept. Both peers are asked for the raster command GS v 0, as a
// plain threshold at grey 128 like the terminal's:
//   node raster.mjs PICTURE.png REPETITIONS
// Prints one JSON object: for each peer the medians in milliseconds of CPU and of wall time, the
// size of its output and the raster command found in it. receiptline only takes a PNG (base64
// inside its document) and decodes it inside its step, so its PNG decode alone is timed the same
// way beside it ("receiptline PNG decode"): the report sets the terminal against its step less
// that decode, which starts from the same decoded picture as the terminal and the other peer.
import { readFileSync } from 'node:fs';
import { PNG } from 'pngjs';
import ReceiptPrinterEncoder from '@point-of-sale/receipt-printer-encoder';
import receiptline from 'receiptline';

const [file, repetitionsText = '20'] = process.argv.slice(2);
const repetitions = Number(repetitionsText);
const png = readFileSync(file);
const picture = PNG.sync.read(png);
const base64 = png.toString('base64');

const peers = {
  'receipt-printer-encoder': () => {
    const encoder = new ReceiptPrinterEncoder({ language: 'esc-pos', imageMode: 'raster', columns: 48 });
    const image = { data: picture.data, width: picture.width, height: picture.height };
    return encoder.image(image, picture.width, picture.height, 'threshold', 128).encode();
  },
  // The "generic" command set prints pictures with GS v 0; "escpos" would use GS ( L.
  receiptline: () =>
    receiptline.transform(`{image:${base64}}`, {
      command: 'generic', cpl: 48, encoding: 'multilingual', gradient: false, gamma: 1, threshold: 128,
    }),
  'receiptline PNG decode': () => PNG.sync.read(Buffer.from(base64, 'base64')).data,
};

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// Which raster command the output carries: GS v 0, GS ( L / GS 8 L, or ESC *.
const commandIn = (output) => {
  const bytes = typeof output === 'string' ? Buffer.from(output, 'binary') : Buffer.from(output);
  if (bytes.includes(Buffer.from([0x1d, 0x76, 0x30]))) return 'GS v 0';
  if (bytes.includes(Buffer.from([0x1d, 0x28, 0x4c])) || bytes.includes(Buffer.from([0x1d, 0x38, 0x4c])))
    return 'GS ( L';
  if (bytes.includes(Buffer.from([0x1b, 0x2a]))) return 'ESC *';
  return 'none';
};

const result = {};
for (const [name, run] of Object.entries(peers)) {
  let output = run(); // warms the JIT up
  const cpu = [];
  const wall = [];
  for (let i = 0; i < repetitions; i++) {
    const startCpu = process.cpuUsage();
    const start = process.hrtime.bigint();
    output = run();
    wall.push(Number(process.hrtime.bigint() - start) / 1e6);
    const used = process.cpuUsage(startCpu);
    cpu.push((used.user + used.system) / 1e3);
  }
  const decodeOnly = name.endsWith('decode');
  result[name] = {
    median_ms: median(cpu),
    median_wall_ms: median(wall),
    repetitions,
    output_bytes: output.length,
    ...(decodeOnly ? {} : { command: commandIn(output) }),
  };
}
console.log(JSON.stringify(result));
