// Times the peers' picture-to-ESC/POS-raster step on the PNG given, the way each is meant to be
// called, as a plain threshold at grey 128 like the terminal's:
//   node raster.mjs PICTURE.png REPETITIONS
// Prints one JSON object: for each peer the medians of the repetitions in milliseconds of CPU time
// (the process's, garbage collection included) and of wall time, and the size of its output.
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
  // receiptline takes pictures as base64 PNG inside its document, so decoding is part of its step.
  receiptline: () =>
    receiptline.transform(`{image:${base64}}`, {
      command: 'escpos', cpl: 48, encoding: 'multilingual', gradient: false, gamma: 1, threshold: 128,
    }),
};

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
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
  result[name] = { median_ms: median(cpu), median_wall_ms: median(wall), repetitions, output_bytes: output.length };
}
console.log(JSON.stringify(result));
