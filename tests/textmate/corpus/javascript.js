// Sample JavaScript for comparing highlighters.
'use strict';

const fs = require('fs');
const { join, resolve } = require('path');
import EventEmitter from 'events';
import * as util from './util.mjs';
export { util };

const MAX = 100;
let counter = 0;
var legacy = null;
const pattern = /^(?:https?|ftp):\/\/[^\s/$.?#].[^\s]*$/i;
const hex = 0xFF, oct = 0o17, bin = 0b1010, big = 9007199254740993n, exp = 1.5e-10;
const escaped = 'it\'s \u00e9 \x41 \n';
const template = `total: ${MAX * 2} and ${`nested ${counter}`}`;

/**
 * Adds two numbers.
 * @param {number} a - first
 * @param {number} b - second
 * @returns {number} the sum
 */
function add(a, b = 0) {
  return a + b;
}

async function* paginate(url, { pageSize = 10, signal } = {}) {
  let page = 0;
  while (!signal?.aborted) {
    const response = await fetch(`${url}?page=${page++}&size=${pageSize}`);
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const items = await response.json();
    if (items.length === 0) return;
    yield* items;
  }
}

class Queue extends EventEmitter {
  #items = [];
  static instances = 0;

  constructor(limit = Infinity) {
    super();
    this.limit = limit;
    Queue.instances++;
  }

  get length() {
    return this.#items.length;
  }

  push(...values) {
    for (const value of values) {
      if (this.#items.length >= this.limit) {
        this.emit('overflow', value);
        continue;
      }
      this.#items.push(value);
    }
    return this;
  }

  shift() {
    return this.#items.shift();
  }

  static from(iterable) {
    return new Queue().push(...iterable);
  }

  [Symbol.iterator]() {
    return this.#items[Symbol.iterator]();
  }
}

const debounce = (fn, ms = 50) => {
  let timer;
  return (...args) => {
    clearTimeout(timer);
    timer = setTimeout(() => fn.apply(this, args), ms);
  };
};

function describe(value) {
  switch (typeof value) {
    case 'string':
      return `"${value}"`;
    case 'number':
      return Number.isNaN(value) ? 'NaN' : value.toFixed(2);
    case 'object':
      if (value === null) return 'null';
      if (Array.isArray(value)) return `[${value.map(describe).join(', ')}]`;
      return `{${Object.entries(value).map(([k, v]) => `${k}: ${describe(v)}`).join(', ')}}`;
    default:
      return String(value);
  }
}

const queue = Queue.from([1, 2, 3]);
queue.on('overflow', (v) => console.warn('dropped', v));
for (const item of queue) {
  counter += item;
}
for (const key in { a: 1, b: 2 }) {
  counter += key.length;
}
do {
  counter--;
} while (counter > 10);

const obj = {
  name: 'sample',
  'quoted-key': true,
  [`computed${1}`]: 42,
  method() {
    return this.name;
  },
  get upper() {
    return this.name.toUpperCase();
  },
  nested: { list: [1, 'two', null, undefined, true, false], fn: function named() {} },
};

const { name, nested: { list: [first, ...others] } } = obj;
const copy = { ...obj, name: name ?? 'none' };
const result = copy?.nested?.list?.[0] ?? -1;
counter += result > 0 && first !== undefined || others.length < 2 ? 1 : 0;
counter = (counter << 2) >>> 1 ^ ~counter & 0xff;
counter **= 2;
counter ??= 0;

try {
  JSON.parse('{ bad json');
} catch ({ message }) {
  console.error(message);
} finally {
  legacy = void 0;
}

const promise = new Promise((resolve, reject) => setTimeout(resolve, 10))
  .then(() => fs.promises.readFile(join(__dirname, 'file.txt'), 'utf8'))
  .catch((err) => console.error(err))
  .finally(() => console.log('done'));

label: for (let i = 0; i < MAX; i += 1) {
  for (let j = 0; j < i; j++) {
    if (j === 5) continue label;
    if (i * j > 50) break label;
  }
}

export default async function main() {
  await promise;
  const lines = [];
  for await (const item of paginate('https://example.com/api', { pageSize: 5 })) {
    lines.push(describe(item));
  }
  console.log(lines.join('\n'), add(1, 2), debounce(main), resolve('.'), pattern.test('http://x'));
  return typeof lines === 'object' && lines instanceof Array && 'length' in lines;
}

export const sum = (...nums) => nums.reduce((acc, n) => acc + n, 0);
export function* range(start, end, step = 1) {
  for (let i = start; i < end; i += step) yield i;
}
delete obj.name;
new.target;
debugger;
/* block comment */ console.log(hex, oct, bin, big, exp, escaped, template);
