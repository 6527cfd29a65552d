// Sample JSX for comparing highlighters.
import React, { useState, useEffect } from 'react';
import PropTypes from 'prop-types';

export function Counter({ start = 0, step = 1, label }) {
  const [count, setCount] = useState(start);
  const [history, setHistory] = useState([]);

  useEffect(() => {
    document.title = `${label}: ${count}`;
    setHistory((h) => [...h, count].slice(-5));
  }, [count, label]);

  const reset = () => setCount(start);

  return (
    <div className="counter" style={{ padding: 8, border: '1px solid #ccc' }}>
      <h2>{label}</h2>
      <p>
        Count: <strong>{count}</strong>
      </p>
      <button onClick={() => setCount(count - step)} disabled={count <= 0}>
        -{step}
      </button>
      <button onClick={() => setCount((c) => c + step)}>+{step}</button>
      <button onClick={reset}>Reset</button>
      {history.length > 0 && (
        <ol>
          {history.map((value, i) => (
            <li key={i} className={value > start ? 'up' : 'down'}>
              {value}
            </li>
          ))}
        </ol>
      )}
      {/* comment in JSX */}
      <input type="number" value={step} onChange={(e) => console.log(e.target.value)} />
    </div>
  );
}

Counter.propTypes = {
  start: PropTypes.number,
  step: PropTypes.number,
  label: PropTypes.string.isRequired,
};

class Clock extends React.Component {
  state = { now: new Date() };

  componentDidMount() {
    this.timer = setInterval(() => this.setState({ now: new Date() }), 1000);
  }

  componentWillUnmount() {
    clearInterval(this.timer);
  }

  render() {
    const { now } = this.state;
    return (
      <time dateTime={now.toISOString()}>
        {now.toLocaleTimeString()} &nbsp;&middot;&nbsp; {this.props.zone ?? 'local'}
      </time>
    );
  }
}

const List = ({ items, render = (x) => <span>{x}</span> }) => (
  <ul>
    {items.map((item) => (
      <li key={item.id}>{render(item.name)}</li>
    ))}
  </ul>
);

export default function App() {
  const items = [
    { id: 1, name: 'one' },
    { id: 2, name: 'two' },
  ];
  return (
    <>
      <Counter label="Clicks" step={2} />
      <Clock zone="UTC" />
      <List items={items} />
      <Some.Nested.Component prop="x" {...{ other: true }} />
      <svg:rect width="10" height="10" />
    </>
  );
}
