// Prints the one table of `make bench` from the three result files that
// bench/run writes into a directory:
//
//   builders.json  Google Benchmark output (every repetition)
//   roundtrip.json tolvane-bench-roundtrip output (every repetition)
//   memory.json    tolvane-bench-memory output
//   peer.json      bench/peers/peer.js output
//
// Usage: node bench/report.js <directory> [machine description]
// Every row compares Tolvane with one reference of the same run and states
// its target; times are the best wall-clock time of the repetitions.
'use strict';

const fs = require('fs');
const path = require('path');

const dir = process.argv[2];
const machine = process.argv[3] || '';
// Google Benchmark writes the spread of a constant counter as a bare NaN,
// which JSON does not have.
const read = (name) =>
  JSON.parse(fs.readFileSync(path.join(dir, name), 'utf8').replace(/:\s*-?nan\b/gi, ': null'));

const builders = read('builders.json');
const roundtrip = read('roundtrip.json');
const memory = read('memory.json');
const peer = read('peer.json');

const NS_PER = { ns: 1, us: 1e3, ms: 1e6, s: 1e9 };
// The best repetition of each benchmark: on a shared machine noise only adds
// time, so the fastest of several interleaved repetitions is the steadiest
// figure for a ratio.
// The slowest repetition is kept as `worst`, for the spread of a row.
function best(results, file) {
  const runs = new Map();
  for (const b of results.benchmarks) {
    if (b.run_type === 'aggregate') continue;
    const name = b.run_name || b.name;
    const ns = b.real_time * NS_PER[b.time_unit];
    const known = runs.get(name);
    if (!known) {
      runs.set(name, { ns, worst: ns, entries: b.entries, bytes: b.bytes, rows: b.rows });
    } else {
      if (ns < known.ns) known.ns = ns;
      if (ns > known.worst) known.worst = ns;
    }
  }
  return (name) => {
    const r = runs.get(name);
    if (!r) throw new Error(`no result for ${name} in ${file}`);
    return r;
  };
}
const run = best(builders, 'builders.json');
const roundTrip = best(roundtrip, 'roundtrip.json');

function time(ns) {
  if (ns < 1e3) return `${ns.toFixed(0)} ns`;
  if (ns < 1e6) return `${(ns / 1e3).toPrecision(3)} µs`;
  if (ns < 1e9) return `${(ns / 1e6).toPrecision(3)} ms`;
  return `${(ns / 1e9).toPrecision(3)} s`;
}
const perEntry = (ns) => `${ns.toFixed(1)} ns/entry`;
const mib = (bytes) => `${(bytes / (1 << 20)).toFixed(2)} MiB`;
const times = (x) => `${x < 10 ? x.toFixed(2) : x.toFixed(0)}x`;

const rows = [];
// Tolvane over the reference must stay at or below `limit`.
function atMost(workload, tolvane, reference, referenceText, ratio, limit) {
  rows.push([workload, tolvane, reference, referenceText, times(ratio), `≤ ${limit}x`,
    ratio <= limit ? 'pass' : 'FAIL']);
}
// The reference over Tolvane must reach at least `limit`.
function atLeast(workload, tolvane, reference, referenceText, ratio, limit) {
  rows.push([workload, tolvane, reference, referenceText, `${times(ratio)} faster`,
    `≥ ${limit}x`, ratio >= limit ? 'pass' : 'FAIL']);
}

const repetitions = Math.max(...builders.benchmarks.map((b) => b.repetitions || 1));
const FULL = 32766;
const SMALL = 1000;
const peerName = peer.peer;

// No target: shown for context, not counted.
function info(workload, tolvane, reference, referenceText, ratio) {
  rows.push([workload, tolvane, reference, referenceText, times(ratio), '—', '—']);
}

// W1 to W4 and D1: the build of a filled builder against the references,
// then the whole statement (construct, fill, build, destroy) against fmt,
// which writes it straight from the inputs.
const FMT = 'fmt 9 format_to (compiled)';
const shapes = [
  // label, id, size, baseline limit, fmt limit, fill + build limit, peer
  ['W1 typical SELECT', 'W1', '', 1.5, 0.5, 1.2, true],
  ['W2 INSERT, 32,766 texts', 'W2', `/${FULL}`, 1.5, null, 1.0, true],
  ['W3 INSERT, 32,766 numbers', 'W3', `/${FULL}`, 1.0, null, null, false],
  ['W4 SELECT, 32,766 columns + conditions', 'W4', `/${FULL}`, 1.5, null, null, true],
  ['D1 DELETE, the W1 conditions', 'D1', '', 1.5, null, 4, false],
];
for (const [label, id, size, baseLimit, fmtLimit, fillLimit, hasPeer] of shapes) {
  const t = run(`${id}/Tolvane${size}`);
  const b = run(`${id}/Baseline${size}`);
  const f = run(`${id}/Fmt${size}`);
  const fb = run(`${id}/FillBuild${size}`);
  atMost(label, time(t.ns), 'hand-written baseline', time(b.ns), t.ns / b.ns, baseLimit);
  if (fmtLimit !== null) atMost(label, time(t.ns), FMT, time(f.ns), t.ns / f.ns, fmtLimit);
  else info(label, time(t.ns), FMT, time(f.ns), t.ns / f.ns);
  if (id === 'W2') {
    const m = run(`W2/Memcpy${size}`);
    atMost(label, time(t.ns), `memcpy of the ${mib(m.bytes)} output`, time(m.ns), t.ns / m.ns, 4);
  }
  if (hasPeer) {
    const p = peer[id];
    atLeast(label, time(t.ns), `${peerName} toString()`, time(p.ns), p.ns / t.ns, 20);
  }
  const fillLabel = `${id} fill + build`;
  if (fillLimit !== null) atMost(fillLabel, time(fb.ns), FMT, time(f.ns), fb.ns / f.ns, fillLimit);
  else info(fillLabel, time(fb.ns), FMT, time(f.ns), fb.ns / f.ns);
}

// Dialects: MySQL literals (apostrophe, backslash and NUL scanned for) and
// PostgreSQL parameters ("$n" placeholders, a vector of values) against the
// Standard literal build of the same shape, from filled and filled anew.
for (const [id, size] of [['W1', ''], ['W4', `/${FULL}`]]) {
  const standard = run(`${id}/Tolvane${size}`);
  const standardFill = run(`${id}/FillBuild${size}`);
  for (const [kind, name] of [['MySQL', 'MySQL literals'], ['PgParams', 'PostgreSQL parameters']]) {
    const d = run(`${id}/${kind}${size}`);
    const df = run(`${id}/${kind}FillBuild${size}`);
    atMost(`${id} ${name}`, time(d.ns), 'Standard literal build', time(standard.ns),
      d.ns / standard.ns, 1.2);
    atMost(`${id} ${name}, fill + build`, time(df.ns), 'Standard fill + build',
      time(standardFill.ns), df.ns / standardFill.ns, 1.2);
  }
}

// W5: resolution among 32,766 tables against one table.
{
  const t = run('W5/Tolvane');
  const s = run('W5/SingleTable');
  atMost('W5 32,766 column adds, last of 32,766 tables', time(t.ns),
    'the same adds, one table', time(s.ns), t.ns / s.ns, 3);
}

// W6: cost per entry at 32,766 against 1,000.
for (const [label, id] of [['W1', 'W1x'], ['W2', 'W2'], ['W3', 'W3'], ['W4', 'W4']]) {
  const big = run(`${id}/Tolvane/${FULL}`);
  const small = run(`${id}/Tolvane/${SMALL}`);
  const a = big.ns / big.entries;
  const b = small.ns / small.entries;
  atMost(`W6 ${label} shape, per entry at 32,766`, perEntry(a), 'per entry at 1,000',
    perEntry(b), a / b, 1.3);
}

// The round trip of W1: fill + build + StatementCache::Run against a
// hand-written prepared statement that is reset, bound and run; fill + build
// + Run, which prepares each time, for context.
const roundTripEngines = [['SQLite', 'SQLite in memory', 'hand-written cached sqlite3_stmt']];
const postgresqlContext = (roundtrip.context && roundtrip.context.postgresql) || 'not run';
if (postgresqlContext === 'started')
  roundTripEngines.push(['PostgreSQL', 'PostgreSQL, loopback', 'hand-written PQexecPrepared']);
for (const [id, where, handText] of roundTripEngines) {
  const hand = roundTrip(`RoundTrip/${id}/HandWritten`);
  const cache = roundTrip(`RoundTrip/${id}/Cache`);
  const each = roundTrip(`RoundTrip/${id}/Run`);
  const built = roundTrip(`RoundTrip/${id}/CacheBuilt`);
  atMost(`W1 round trip, ${where}: StatementCache::Run`, time(cache.ns), handText, time(hand.ns),
    cache.ns / hand.ns, 1.05);
  info(`W1 round trip, ${where}: StatementCache::Run, built before`, time(built.ns), handText,
    time(hand.ns), built.ns / hand.ns);
  info(`W1 round trip, ${where}: Run (prepares each time)`, time(each.ns), handText, time(hand.ns),
    each.ns / hand.ns);
}

// Memory: the peak while filling against the stored bytes plus 64 bytes an entry.
for (const id of ['W2', 'W4']) {
  const m = memory[id];
  const allowance = m.stored + 64 * m.entries;
  atMost(`Memory ${id}: peak heap while filling`, mib(m.peakFill),
    `stored ${mib(m.stored)} + 64 B × ${m.entries.toLocaleString('en-US')} entries`,
    mib(allowance), m.peakFill / allowance, 2);
}

// What a stored text of W2 costs the builder: its heap bytes over the texts.
{
  const m = memory.W2;
  const perValue = m.held / m.entries;
  rows.push(['Memory W2: held per text value', `${perValue.toFixed(0)} B`,
    `${(m.stored / m.entries).toFixed(0)} B of text per value`, '—', '—', '≤ 110 B',
    perValue <= 110 ? 'pass' : 'FAIL']);
}

const header = ['Workload', 'Tolvane', 'Reference', 'Reference value', 'Ratio', 'Target', 'Result'];
const widths = header.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
const line = (cells) => `| ${cells.map((c, i) => c.padEnd(widths[i])).join(' | ')} |`;
const out = [];
if (machine) out.push(machine, '');
out.push(line(header));
out.push(`|${widths.map((w) => '-'.repeat(w + 2)).join('|')}|`);
for (const r of rows) out.push(line(r));
const targets = rows.filter((r) => r[6] !== '—');
const failed = targets.filter((r) => r[6] !== 'pass').length;
out.push('');
out.push(`${targets.length - failed} of ${targets.length} targets hold.`);

// Context for reading the table, not targets of their own.
const fill = run('W5/Fill');
const baselineGrowth = [['W1', 'W1x'], ['W2', 'W2'], ['W3', 'W3'], ['W4', 'W4']]
  .map(([label, id]) => {
    const big = run(`${id}/Baseline/${FULL}`);
    const small = run(`${id}/Baseline/${SMALL}`);
    return `${label} ${times((big.ns / big.entries) / (small.ns / small.entries))}`;
  })
  .join(', ');
out.push('Notes:');
out.push(`- Times are the best of ${repetitions} interleaved repetitions (wall clock); ratios ` +
  'compare results of the same run.');
out.push(`- fmt writes each statement from the inputs with compiled format strings ` +
  `(FMT_COMPILE); W1 with its format string parsed at run time takes ` +
  `${time(run('W1/FmtRuntime').ns)}. Rows marked — have no target.`);
out.push(`- W5 times the column adds alone; the whole fill (32,766 tables, then the columns) ` +
  `takes ${time(fill.ns)}.`);
out.push(`- W6 growth of the hand-written baseline for comparison: ${baselineGrowth}.`);
out.push(`- Heap while building, statement included: W2 ${mib(memory.W2.peakBuild)} ` +
  `(statement ${mib(memory.W2.output)}), W4 ${mib(memory.W4.peakBuild)} ` +
  `(statement ${mib(memory.W4.output)}); held after filling: W2 ${mib(memory.W2.held)}, ` +
  `W4 ${mib(memory.W4.held)}.`);
{
  // The big statements take their buffers from the allocator's fresh
  // mappings, so the heap's state shows in their times (README, "Big
  // statements and the heap").
  const spread = [['build', 'W2/Tolvane/32766'], ['fill + build', 'W2/FillBuild/32766'],
    ['fmt', 'W2/Fmt/32766']].map(([label, name]) => {
    const r = run(name);
    return `${label} ${time(r.ns)} to ${time(r.worst)} (${times(r.worst / r.ns)})`;
  });
  out.push(`- W2 across the repetitions, glibc's allocator as it is by default: ` +
    `${spread.join(', ')}.`);
}
out.push(`- Peer: ${peerName} under Node.js ${peer.node}, toString() of a query filled ` +
  `beforehand; W2 as 32,766 one-column rows, knex's fast form of the same values.`);
{
  const rows = roundTrip('RoundTrip/SQLite/HandWritten').rows;
  const cacheShare = roundTripEngines.map(([id]) => `${id} ` +
    `${times(roundTrip(`RoundTrip/${id}/Cache`).ns / roundTrip(`RoundTrip/${id}/Run`).ns)}`);
  const roundTripRepetitions = Math.max(...roundtrip.benchmarks.map((b) => b.repetitions || 1));
  out.push(`- Round trips: fill + build with parameters + run of W1, ${rows} rows of five ` +
    `columns read as text, best of ${roundTripRepetitions} short interleaved repetitions; the ` +
    `hand-written way binds the values straight from the inputs, and "built before" runs a ` +
    `statement built once, the cache's own part. The cache's time against Run's: ` +
    `${cacheShare.join(', ')}.` +
    (postgresqlContext === 'started' ? '' :
      ` PostgreSQL left out: ${postgresqlContext.replace(/^skipped: /, '')}.`));
}
process.stdout.write(`${out.join('\n')}\n`);
