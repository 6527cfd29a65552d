// Sample TypeScript for comparing highlighters.
import { readFile } from "node:fs/promises";
import type { Readable } from "node:stream";
import * as path from "path";
import defaultExport, { named as alias } from "./module.js";

export type Id = `id-${number}`;
export type Maybe<T> = T | null | undefined;
type Handler<E extends Event = Event> = (event: E) => void | Promise<void>;
type Keys = keyof typeof config;
type Mapped<T> = { readonly [K in keyof T]?: T[K] extends Function ? never : T[K] };
type Unwrap<T> = T extends Promise<infer U> ? Unwrap<U> : T;

declare global {
  interface Window {
    appVersion: string;
  }
}

declare module "untyped" {
  export function run(input: string): number;
}

export interface Record<T = unknown> {
  readonly id: Id;
  value: T;
  tags?: string[];
  history: Array<[Date, T]>;
  [extra: string]: unknown;
}

export enum State {
  Idle = "idle",
  Busy = 1 << 2,
  Done,
}

const enum Flags {
  None = 0,
  A = 1,
  B = A | 2,
}

abstract class Base<T> {
  protected abstract load(): Promise<T>;
  public toString(): string {
    return `${this.constructor.name}`;
  }
}

@sealed
export class Store<T extends object> extends Base<Map<string, T>> implements Iterable<T> {
  private readonly items = new Map<string, T>();
  static #count = 0;
  declare readonly kind: "store";

  constructor(private readonly name: string, public limit = 100) {
    super();
  }

  protected async load(): Promise<Map<string, T>> {
    const text = await readFile(path.join(".", this.name), "utf8");
    for (const [key, raw] of Object.entries(JSON.parse(text) as { [k: string]: T })) {
      if (this.items.size >= this.limit) break; // full
      this.items.set(key, raw);
    }
    return this.items;
  }

  get size(): number {
    return this.items.size;
  }

  set size(value: number) {
    throw new RangeError(`cannot set size to ${value}`);
  }

  *[Symbol.iterator](): Iterator<T> {
    yield* this.items.values();
  }

  describe = (): string => `${this.name}: ${this.items.size}/${this.limit} (${Store.#count++})`;
}

function sealed(constructor: Function): void {
  Object.seal(constructor);
  Object.seal(constructor.prototype);
}

export function pick<T, K extends keyof T>(obj: T, ...keys: K[]): Pick<T, K> {
  const out = {} as Pick<T, K>;
  for (const key of keys) {
    out[key] = obj[key];
  }
  return out;
}

export function isString(value: unknown): value is string {
  return typeof value === "string";
}

function assertDefined<T>(value: T): asserts value is NonNullable<T> {
  if (value === undefined || value === null) {
    throw new Error("value is missing");
  }
}

const config = {
  name: "sample",
  retries: 3,
  ratio: 0.75,
  hex: 0xff,
  big: 123n,
  pattern: /^(?<key>[a-z_]+)=(?<value>.*)$/gim,
  nested: { enabled: true, list: [1, 2, 3] as const },
} satisfies Partial<Record<string, unknown>>;

export default async function main(argv: readonly string[] = process.argv.slice(2)): Promise<number> {
  const store = new Store<{ n: number }>("data.json");
  let total = 0;
  const handler: Handler = async (event) => {
    console.log(event.type);
  };
  void handler;
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i]!;
    if (arg.startsWith("--")) continue;
    total += Number.parseInt(arg, 10) || 0;
  }
  label: while (total > 0) {
    switch (total % 3) {
      case 0:
        total -= 3;
        break;
      case 1:
        total--;
        continue label;
      default:
        break label;
    }
  }
  try {
    await store["load"]();
  } catch (e: unknown) {
    if (e instanceof Error) console.error(e.message);
  } finally {
    console.log("done");
  }
  const maybe: Maybe<string> = argv[0];
  const length = maybe?.length ?? 0;
  const spread = { ...config, retries: config.retries ** 2 };
  const [first, , third = 3, ...rest] = [1, 2, undefined, 4, 5];
  const { name, nested: { enabled } } = spread;
  assertDefined(name);
  const tuple: [string, number?] = ["a"];
  const fn = function <U>(this: void, u: U): U {
    return u;
  };
  const arrow = <V,>(v: V) => v;
  const template = `line ${first + (third ?? 0)} of ${rest.length} and ${`nested ${length}`}`;
  const regex = new RegExp("\\d+", "g");
  total += (length > 3 ? 1 : 0) + (enabled ? 1 : 0) + tuple.length;
  total = total << 1 >>> 0;
  total &&= 1;
  total ||= 2;
  console.log(template, regex.test(template), fn(1), arrow("x"), alias, defaultExport, Flags.B, State.Busy);
  return total as number;
}

namespace Utils {
  export const version = "1.0";
  export function noop(): void {}
}

export { Utils };
export * from "./other.js";
/* trailing block comment */
