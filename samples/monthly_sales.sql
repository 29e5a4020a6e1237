-- The table of the .xln sample: the three monthly workbooks of samples/monthly/ are appended
-- into it, each row with the name of the file it came from.
DROP TABLE IF EXISTS monthly_sales;
CREATE TABLE monthly_sales (
  Region VARCHAR(20),
  Product VARCHAR(20),
  SaleDate DATE,
  Units INT,
  Amount DECIMAL(10,2),
  SourceFile VARCHAR(100)
) DEFAULT CHARSET=utf8mb4;
