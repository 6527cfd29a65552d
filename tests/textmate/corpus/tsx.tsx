// Sample TSX for comparing highlighters.
import React, { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { FC, ReactNode } from "react";
import styles from "./app.module.css";

interface ItemProps {
  id: number;
  label: string;
  done?: boolean;
  onToggle: (id: number) => void;
  children?: ReactNode;
}

type Filter = "all" | "open" | "done";

const Item: FC<ItemProps> = ({ id, label, done = false, onToggle, children }) => (
  <li className={done ? styles.done : undefined} data-id={id} onClick={() => onToggle(id)}>
    <input type="checkbox" checked={done} readOnly aria-label={`toggle ${label}`} />
    <span title="label">{label}</span>
    {children}
  </li>
);

function useDebounced<T>(value: T, ms = 200): T {
  const [current, setCurrent] = useState<T>(value);
  useEffect(() => {
    const timer = setTimeout(() => setCurrent(value), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return current;
}

export function TodoList({ initial }: { initial: ItemProps["label"][] }) {
  const [items, setItems] = useState(() => initial.map((label, id) => ({ id, label, done: false })));
  const [filter, setFilter] = useState<Filter>("all");
  const [query, setQuery] = useState("");
  const input = useRef<HTMLInputElement>(null);
  const debounced = useDebounced(query);

  const visible = useMemo(
    () =>
      items
        .filter((i) => (filter === "all" ? true : filter === "done" ? i.done : !i.done))
        .filter((i) => i.label.toLowerCase().includes(debounced.toLowerCase())),
    [items, filter, debounced],
  );

  const toggle = useCallback((id: number) => {
    setItems((prev) => prev.map((i) => (i.id === id ? { ...i, done: !i.done } : i)));
  }, []);

  const add = (event: React.FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const label = input.current?.value.trim();
    if (!label) return;
    setItems((prev) => [...prev, { id: prev.length, label, done: false }]);
    input.current!.value = "";
  };

  return (
    <section className={styles.app}>
      <h1>Todos ({visible.length})</h1>
      <form onSubmit={add}>
        <input ref={input} placeholder="What needs doing?" autoFocus />
        <button type="submit" disabled={items.length > 100}>
          Add
        </button>
      </form>
      <input value={query} onChange={(e) => setQuery(e.target.value)} />
      <nav>
        {(["all", "open", "done"] as const).map((f) => (
          <button key={f} className={f === filter ? "active" : ""} onClick={() => setFilter(f)}>
            {f}
          </button>
        ))}
      </nav>
      {visible.length === 0 ? (
        <p className="empty">Nothing here &mdash; add something.</p>
      ) : (
        <ul>
          {visible.map((item) => (
            <Item key={item.id} {...item} onToggle={toggle}>
              {item.done && <em> (done)</em>}
            </Item>
          ))}
        </ul>
      )}
      <>
        <Footer.Links count={items.length} />
        {/* a comment inside JSX */}
      </>
    </section>
  );
}

const Footer = {
  Links: ({ count }: { count: number }) => <footer>{count} items &copy; 2024</footer>,
};

export default function App(): JSX.Element {
  const generic = <T,>(x: T) => x;
  return <TodoList initial={[generic("write tests"), "ship it"]} />;
}
