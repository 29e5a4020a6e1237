-- The table of the .xlf sample; one stale row shows the Upsert updating by the key OrderId.
DROP TABLE IF EXISTS orders;
CREATE TABLE orders (
  OrderId INT PRIMARY KEY,
  Customer VARCHAR(50),
  OrderDate DATE,
  Quantity INT,
  UnitPrice DECIMAL(10,2),
  Paid BOOLEAN
) DEFAULT CHARSET=utf8mb4;
INSERT INTO orders VALUES (1001, 'Grace Hopper (old)', '2025-12-31', 1, 0.99, 0);
