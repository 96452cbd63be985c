#!/usr/bin/env bash
# Compares how q73fit reads GS1 labels with an independent GS1 checker: the GS1 linter of
# bwip-js (a barcode renderer, from the npm registry, pinned), on labels generated at random,
# each in its printed form and as a keyboard-mode scanner sends it (]d2, GS between fields).
# A development check, not part of make test: it needs the npm registry.
#
#   scripts/gs1-check.sh build/linux/bin/q73fit [COUNT]
set -eu
q73fit=$(realpath "$1")
count=${2:-2000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
(cd "$work" && npm install --no-audit --no-fund --silent bwip-js@4.11.4 >/dev/null)
# q73fit reads its settings beside itself: a copy without any, so that no label rule applies.
cp "$q73fit" "$work/q73fit"
cat >"$work/check.js" <<'JS'
const bwipjs = require('bwip-js');
const { execFileSync } = require('child_process');
const [q73fit, count] = [process.argv[2], Number(process.argv[3])];
let seed = 73;
const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
const digits = (n) => Array.from({ length: n }, () => random(10)).join('');
const checkDigit = (d) => {
  let sum = 0;
  for (let i = 0; i < d.length; i++) sum += Number(d[i]) * ((d.length - i) % 2 ? 3 : 1);
  return String((10 - (sum % 10)) % 10);
};
// GS1's character set 82 less the brackets, which the two read differently in the printed form
// by design; now and then a character it does not have.
const cs82 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!"%&\'*+,-./:;<=>?_';
const text = () => {
  const length = 1 + random(random(8) ? 20 : 24);
  let t = '';
  for (let i = 0; i < length; i++) t += random(60) ? cs82[random(cs82.length)] : '#';
  return t;
};
const date = () => {
  const yy = String(random(100)).padStart(2, '0');
  const mm = String(random(9) ? 1 + random(12) : random(14)).padStart(2, '0');
  const dd = String(random(4) ? random(32) : 28 + random(5)).padStart(2, '0');
  return yy + mm + dd;
};
const label = () => {
  const gtin = digits(13);
  const fields = [['01', gtin + (random(10) ? checkDigit(gtin) : String((Number(checkDigit(gtin)) + 1) % 10))]];
  if (random(2)) fields.push(['11', date()]);
  if (random(2)) fields.push(['17', date()]);
  fields.push(['21', text()]);
  if (random(2)) fields.push(['10', text()]);
  if (!random(20)) fields.push(fields[random(fields.length)]);  // the same AI, the same value
  return fields;
};
const q73 = (t) => {
  try { execFileSync(q73fit, ['serial', t], { stdio: 'pipe' }); return 'ok'; }
  catch (e) { return e.stderr.toString().trim(); }
};
let agreed = 0;
const differ = [];
for (let i = 0; i < count; i++) {
  const fields = label();
  const printed = fields.map(([ai, v]) => `(${ai})${v}`).join('');
  const scanned = ']d2' + fields.map(([ai, v], n) =>
      ai + v + (['10', '21'].includes(ai) && n < fields.length - 1 ? '\x1d' : '')).join('');
  let checker = 'ok';
  try { bwipjs.toSVG({ bcid: 'gs1datamatrix', text: printed }); }
  catch (e) { checker = String(e).replace(/^Error: /, ''); }
  for (const t of [printed, scanned]) {
    const ours = q73(t);
    if ((ours === 'ok') === (checker === 'ok')) agreed++;
    else differ.push(`${JSON.stringify(t)}\n    bwip-js: ${checker}\n    q73fit:  ${ours}`);
  }
}
console.log(differ.slice(0, 20).join('\n'));
console.log(`${agreed} agreed, ${differ.length} differed (${count} labels, each printed and scanned)`);
process.exit(differ.length ? 1 : 0);
JS
(cd "$work" && node check.js "$work/q73fit" "$count")
