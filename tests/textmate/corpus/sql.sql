-- Sample SQL for comparing highlighters.
CREATE TABLE IF NOT EXISTS users (
    id          SERIAL PRIMARY KEY,
    name        VARCHAR(100) NOT NULL,
    email       TEXT UNIQUE,
    age         INTEGER CHECK (age >= 0),
    balance     NUMERIC(10, 2) DEFAULT 0.00,
    created_at  TIMESTAMP WITH TIME ZONE DEFAULT now(),
    active      BOOLEAN DEFAULT TRUE
);

CREATE INDEX idx_users_email ON users (email);

INSERT INTO users (name, email, age) VALUES
    ('Alice', 'alice@example.com', 30),
    ('Bob', 'bob@example.com', NULL),
    ('O''Brien', 'ob@example.com', 45);

/* A block comment
   over two lines */
SELECT u.id,
       u.name,
       COUNT(o.id) AS order_count,
       SUM(o.total) AS revenue,
       CASE WHEN u.age > 40 THEN 'senior' ELSE 'junior' END AS bracket
FROM users u
LEFT JOIN orders o ON o.user_id = u.id AND o.status <> 'cancelled'
WHERE u.active = TRUE
  AND u.email LIKE '%@example.com'
  AND u.created_at BETWEEN '2024-01-01' AND '2024-12-31'
GROUP BY u.id, u.name
HAVING COUNT(o.id) > 1
ORDER BY revenue DESC NULLS LAST
LIMIT 10 OFFSET 0;

UPDATE users SET balance = balance * 1.05, active = FALSE WHERE id IN (SELECT user_id FROM bans);

DELETE FROM sessions WHERE expires_at < CURRENT_TIMESTAMP;

WITH recent AS (
    SELECT user_id, MAX(created_at) AS last_order
    FROM orders
    GROUP BY user_id
)
SELECT r.user_id, r.last_order, ROW_NUMBER() OVER (PARTITION BY r.user_id ORDER BY r.last_order) AS rn
FROM recent r
UNION ALL
SELECT id, NULL, 0 FROM users WHERE NOT EXISTS (SELECT 1 FROM orders WHERE orders.user_id = users.id);

ALTER TABLE users ADD COLUMN nickname VARCHAR(50);
DROP VIEW IF EXISTS user_summary;
CREATE VIEW user_summary AS SELECT name, email FROM users WHERE age IS NOT NULL;

BEGIN;
GRANT SELECT, INSERT ON users TO reporting;
COMMIT;
