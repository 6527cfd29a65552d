#!/usr/bin/env python3
"""Sample Python for comparing highlighters.

A module docstring over several lines, with 'quotes' and "more".
"""
from __future__ import annotations

import asyncio
import dataclasses
import json
import os
import re
import sys
from collections import defaultdict, namedtuple
from pathlib import Path
from typing import Any, Callable, Generic, Iterator, Optional, TypeVar

T = TypeVar("T")
Pair = namedtuple("Pair", ["left", "right"])

MAX_ITEMS: int = 1_000
RATIO = 1.5e-3
HEX, OCT, BIN = 0xFF, 0o17, 0b1010
COMPLEX = 3 + 4j
PATTERN = re.compile(r"^(?P<key>\w+)\s*=\s*(?P<value>.*)$", re.MULTILINE)
BYTES = b"\x00\xff raw bytes"
RAW = r"C:\path\no\escape"
TEMPLATE = f"{MAX_ITEMS:>10} items at {RATIO!r} and {{braces}}"
MULTI = """triple
quoted"""


class Error(Exception):
    """Base error of the module."""


class NotFound(Error, KeyError):
    def __init__(self, key: str, *, hint: str | None = None) -> None:
        super().__init__(key)
        self.key = key
        self.hint = hint

    def __str__(self) -> str:
        return f"not found: {self.key}" + (f" ({self.hint})" if self.hint else "")


@dataclasses.dataclass(frozen=True)
class Point:
    x: float = 0.0
    y: float = 0.0

    @property
    def norm(self) -> float:
        return (self.x ** 2 + self.y ** 2) ** 0.5

    @classmethod
    def origin(cls) -> "Point":
        return cls()

    @staticmethod
    def parse(text: str) -> Point:
        x, _, y = text.partition(",")
        return Point(float(x), float(y))

    def __add__(self, other: Point) -> Point:
        return Point(self.x + other.x, self.y + other.y)


class Registry(Generic[T]):
    _instances: dict[str, "Registry[Any]"] = {}

    def __init__(self, name: str, factory: Callable[[], T]) -> None:
        self.name = name
        self._factory = factory
        self._items: dict[str, T] = {}
        Registry._instances[name] = self

    def __getitem__(self, key: str) -> T:
        try:
            return self._items[key]
        except KeyError as exc:
            raise NotFound(key, hint=self.name) from exc

    def __iter__(self) -> Iterator[tuple[str, T]]:
        yield from sorted(self._items.items())

    def get_or_create(self, key: str) -> T:
        if key not in self._items:
            self._items[key] = self._factory()
        return self._items[key]


def read_config(path: Path | str, defaults: Optional[dict[str, Any]] = None, **overrides: Any) -> dict[str, Any]:
    config = dict(defaults or {})
    text = Path(path).read_text(encoding="utf-8") if os.path.exists(path) else ""
    for match in PATTERN.finditer(text):
        key, value = match.group("key"), match.group("value")
        if value.isdigit():
            config[key] = int(value)
        elif value.lower() in ("true", "false"):
            config[key] = value.lower() == "true"
        else:
            config[key] = value.strip('"')
    config.update(overrides)
    return config


def histogram(words: list[str]) -> dict[str, int]:
    counts: defaultdict[str, int] = defaultdict(int)
    for word in words:
        counts[word.lower()] += 1
    return {k: v for k, v in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0])) if v > 1}


def fibonacci(limit: int) -> Iterator[int]:
    a, b = 0, 1
    while a < limit:
        yield a
        a, b = b, a + b


async def fetch_all(urls: list[str], timeout: float = 2.0) -> list[bytes]:
    async def one(url: str) -> bytes:
        await asyncio.sleep(0.01)
        return url.encode()

    tasks = [asyncio.create_task(one(u)) for u in urls]
    done = await asyncio.wait_for(asyncio.gather(*tasks, return_exceptions=True), timeout)
    return [d for d in done if isinstance(d, bytes)]


def match_command(command: list[str]) -> str:
    match command:
        case ["go", direction] if direction in {"north", "south"}:
            return f"going {direction}"
        case ["take", *items]:
            return "taking " + ", ".join(items)
        case [] | None:
            return "nothing"
        case _:
            return "unknown"


def main(argv: list[str] = sys.argv[1:]) -> int:
    global MAX_ITEMS
    registry: Registry[list[int]] = Registry("lists", list)
    registry.get_or_create("a").extend(fibonacci(100))
    squares = [n * n for n in range(10) if n % 2 == 0]
    evens = {n for n in squares if not n & 1}
    gen = (s for s in squares)
    total = sum(gen) // 3 % 7 - ~1 << 2 >> 1 | 4 ^ 2
    print(f"total={total!s:^8}", file=sys.stderr)
    print("%s has %d items" % ("registry", len(list(registry))))
    print("{} and {}".format("format", "call"))
    assert total is not None and evens, "empty"
    with open(os.devnull, "w") as sink, open(__file__, "rb") as source:
        sink.write(source.read(10).hex())
    for i, (name, values) in enumerate(registry):
        if i > MAX_ITEMS:
            break
        elif not values:
            continue
        else:
            pass
    try:
        registry["missing"]
    except NotFound as err:
        print(err, err.hint)
    except (ValueError, TypeError):
        raise
    finally:
        del squares
    data = json.dumps({"a": [1, 2.5, None, True, False]}, indent=2)
    nonlocal_test = lambda *args, **kwargs: (args, kwargs)
    _ = nonlocal_test(1, key=data)
    result = asyncio.run(fetch_all(["a", "b"]))
    point = Point(1, 2) + Point.origin()
    print(point.norm, Pair(1, 2), match_command(["go", "north"]), result)
    return 0 if total >= 0 else 1


if __name__ == "__main__":
    sys.exit(main())
