// Tokenizes sample files with the reference TextMate engine (vscode-textmate
// over vscode-oniguruma), the bundled grammars and a theme, and prints the
// style of every character as JSON, for comparison with our highlighter.
//
//   node tokenize.mjs --grammars <dir with node_modules> --theme <theme.json> <file>...
//     {"fresh": {"<file>": [[[chars, "#rrggbb", "bi"], ...] per line], ...}, "carried": {...}}
//     runs of code points, each line without its line break; "bi" holds b
//     for bold and i for italic. Under "fresh" each line starts from the
//     initial state; under "carried" each continues the state of the line
//     before.
//     With --fresh-only, "carried" stays empty.
//   node tokenize.mjs --grammars <dir> --theme <theme.json> --bench <seconds> <file>...
//     {"<file>": lines per second}, each line from the initial state, after
//     a warm-up pass.
//
// A file's grammar is the bundled one whose extensions name its suffix, or
// the extension given with --as <extension>.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

const args = process.argv.slice(2);
let grammarsDir = '';
let themePath = '';
let benchSeconds = 0;
let as = '';
let freshOnly = false;
const files = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--grammars') grammarsDir = args[++i];
  else if (args[i] === '--theme') themePath = args[++i];
  else if (args[i] === '--bench') benchSeconds = Number(args[++i]);
  else if (args[i] === '--as') as = args[++i];
  else if (args[i] === '--fresh-only') freshOnly = true;
  else files.push(args[i]);
}

const require = createRequire(path.join(path.resolve(grammarsDir), 'node_modules', 'x.js'));
const vsctm = require('vscode-textmate');
const onig = require('vscode-oniguruma');

// The bundle list: grammar names and their file extensions.
const byExtension = new Map();
const grammarFiles = new Map();  // scope -> file
for (const raw of fs.readFileSync(path.join(grammarsDir, 'bundle.list'), 'utf8').split('\n')) {
  const line = raw.trim();
  if (!line || line.startsWith('#')) continue;
  const [name, ...extensions] = line.split(/\s+/);
  const file = path.join(grammarsDir, 'node_modules', 'tm-grammars', 'grammars', `${name}.json`);
  const scope = JSON.parse(fs.readFileSync(file, 'utf8')).scopeName;
  grammarFiles.set(scope, file);
  for (const e of extensions) if (!byExtension.has(e)) byExtension.set(e, scope);
}

const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
await onig.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
const registry = new vsctm.Registry({
  onigLib: Promise.resolve({
    createOnigScanner: (patterns) => new onig.OnigScanner(patterns),
    createOnigString: (s) => new onig.OnigString(s),
  }),
  loadGrammar: async (scope) => {
    const file = grammarFiles.get(scope);
    return file ? vsctm.parseRawGrammar(fs.readFileSync(file, 'utf8'), file) : null;
  },
});
registry.setTheme(JSON.parse(fs.readFileSync(themePath, 'utf8')));
const colors = registry.getColorMap().map((c) => c.toLowerCase());

function linesOf(file) {
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  if (lines.length && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

async function grammarOf(file) {
  const scope = byExtension.get(as || path.extname(file).slice(1).toLowerCase());
  const grammar = scope && (await registry.loadGrammar(scope));
  if (!grammar) throw new Error(`no bundled grammar for ${file}`);
  return grammar;
}

// Code points in text[from, to).
function codePoints(text, from, to) {
  let n = 0;
  for (let i = from; i < to; ++i) {
    const c = text.charCodeAt(i);
    if (c < 0xd800 || c > 0xdbff) ++n;
  }
  return n;
}

// Runs of one tokenized line.
function runsOf(line, tokens) {
  const runs = [];
  for (let i = 0; i < tokens.length; i += 2) {
    const start = tokens[i];
    const end = i + 2 < tokens.length ? tokens[i + 2] : line.length;
    if (end <= start) continue;
    const meta = tokens[i + 1];
    // Metadata bits: font style 11-14 (1 italic, 2 bold), foreground 15-23.
    const font = (meta >>> 11) & 15;
    const fg = colors[(meta >>> 15) & 511];
    const style = (font & 2 ? 'b' : '') + (font & 1 ? 'i' : '');
    const n = codePoints(line, start, end);
    const last = runs[runs.length - 1];
    if (last && last[1] === fg && last[2] === style) last[0] += n;
    else runs.push([n, fg, style]);
  }
  return runs;
}

const out = benchSeconds > 0 ? {} : { fresh: {}, carried: {} };
for (const file of files) {
  const grammar = await grammarOf(file);
  const lines = linesOf(file);
  if (benchSeconds > 0) {
    const pass = () => { for (const l of lines) grammar.tokenizeLine2(l, vsctm.INITIAL); };
    pass();
    let passes = 0;
    const start = process.hrtime.bigint();
    let elapsed = 0;
    do {
      pass();
      ++passes;
      elapsed = Number(process.hrtime.bigint() - start) / 1e9;
    } while (elapsed < benchSeconds);
    out[file] = (passes * lines.length) / elapsed;
    continue;
  }
  out.fresh[file] = lines.map((line) => runsOf(line, grammar.tokenizeLine2(line, vsctm.INITIAL).tokens));
  if (freshOnly) continue;
  let state = vsctm.INITIAL;
  out.carried[file] = lines.map((line) => {
    const r = grammar.tokenizeLine2(line, state);
    state = r.ruleStack;
    return runsOf(line, r.tokens);
  });
}
process.stdout.write(JSON.stringify(out));
