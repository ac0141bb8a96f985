// The npm peer of the Tolvane benchmarks: the knex query builder writing the
// statement shapes of W1, W2 and W4 from the same generated inputs. Only
// toString() is timed, on a query that is filled once beforehand, just as
// the C++ side times a build of a filled builder.
//
// Prints one JSON object: {"W1": {"ns": <best ns per toString>, "medianNs": ...,
// "bytes": <length>}, ...}, the best and the median of the repetitions.
//
// knex writes its own spacing and quoting, and it needs a column name for
// every inserted value, so its texts differ from Tolvane's; the shapes (list
// lengths, kinds of condition, value sizes) are the same.
'use strict';

const knex = require('knex')({ client: 'pg' });

const FULL = 32766;
const REPETITIONS = Number(process.env.PEER_REPETITIONS || 7);
const MIN_MS = Number(process.env.PEER_MIN_MS || 200);

// The inputs of bench/Workloads.cpp, generated the same way.
function makeSelect(columns, conditions, orders) {
  const tables = [
    { name: 'Customers', alias: 'c' },
    { name: 'Orders', alias: 'o' },
  ];
  const q = knex.select().from('Customers as c').crossJoin('Orders as o');
  for (let i = 0; i < columns; ++i) {
    const prefix = tables[i % 2].alias;
    q.select(i % 4 === 1 ? `${prefix}.Field_${i} as F${i}` : `${prefix}.Field_${i}`);
  }
  for (let i = 0; i < conditions; ++i) {
    const prefix = tables[(i + 1) % 2].alias;
    const column = `${prefix}.${i % 5 === 4 ? `C${i}` : `Field_${i}`}`;
    switch (i % 3) {
      case 0:
        q.where(column, '=', `${i % 4 === 0 ? "O'Brien " : 'Norway '}${i}`);
        break;
      case 1:
        q.where(column, '>', i * 37 - 500);
        break;
      default:
        q.where(column, 'like', `A${i}%`);
    }
  }
  for (let i = 0; i < orders; ++i) {
    const prefix = tables[i % 2].alias;
    q.orderBy(`${prefix}.${i % 3 === 1 ? `O${i}` : `Field_${i}`}`, i % 2 === 1 ? 'desc' : 'asc');
  }
  return q;
}

const ALPHABET = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,.-';

// 64-byte texts, an apostrophe in every fourth. knex needs a column for
// every value; one row with 32,766 columns takes it superlinear time (about
// 1.5 s per toString here), so it gets its cheaper form of the same list of
// values: 32,766 rows of one column, which is also about as many bytes.
function makeTextInsert(values) {
  const rows = [];
  for (let i = 0; i < values; ++i) {
    const chars = [];
    for (let k = 0; k < 64; ++k) chars.push(ALPHABET[(i * 7 + k * 13) % ALPHABET.length]);
    if (i % 4 === 0) chars[Math.floor(i / 4) % 64] = "'";
    rows.push({ v: chars.join('') });
  }
  return knex('Table_A').insert(rows);
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

let sink = 0;

function time(query) {
  const text = query.toString();
  for (let i = 0; i < 2; ++i) sink += query.toString().length;  // warm-up
  const samples = [];
  const minNs = BigInt(Math.round(MIN_MS * 1e6));
  for (let r = 0; r < REPETITIONS; ++r) {
    let iterations = 0;
    const start = process.hrtime.bigint();
    let elapsed;
    do {
      sink += query.toString().length;
      ++iterations;
      elapsed = process.hrtime.bigint() - start;
    } while (elapsed < minNs);
    samples.push(Number(elapsed) / iterations);
  }
  return { ns: Math.min(...samples), medianNs: median(samples), bytes: text.length };
}

const result = {
  peer: `knex ${require('knex/package.json').version}`,
  node: process.version,
  W1: time(makeSelect(5, 3, 2)),
  W2: time(makeTextInsert(FULL)),
  W4: time(makeSelect(FULL, FULL, 0)),
};
if (sink === 0) throw new Error('nothing was built');
process.stdout.write(`${JSON.stringify(result, null, 2)}\n`);
