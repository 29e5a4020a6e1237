#pragma once
// Column maps in grids and in text: which source columns are loaded into which destination
// fields, with a date format (and, for tables, a NULLIF value) per field. TMapGrid is the grid
// of the mapping pages (check-box, read-only, pick-list and text columns; the title row is the
// header, the row numbers the vertical header). TFieldsMapper builds a default map by name,
// checks maps, fills a map grid from a session and fills preview grids; the fields-map text
// ("included*source*destination*date format*numeric" rows joined by "|") is read back into the
// options by TFieldsMapStringTranslator.
#include <QStringList>
#include <QTableWidget>

#include <map>
#include <string>
#include <vector>

class TConvertSession;
class TDataReader;
class TDestOptions;
class TSourceOptions;

class TMapGrid : public QTableWidget {
  Q_OBJECT
public:
  enum class TColumnKind { Text, ReadOnly, Check, PickList };
  explicit TMapGrid(QWidget* parent = nullptr);

  // Sets the data columns: their titles and kinds.
  void SetColumns(const QStringList& titles, const std::vector<TColumnKind>& kinds);
  void SetPickList(int column, const QStringList& items);
  QStringList PickList(int column) const;
  TColumnKind Kind(int column) const;
  // Data rows (the title row is the header); each new row gets empty cells of its columns' kinds.
  void SetRowCount(int rows);
  // A check-box cell reads "1" or "0".
  std::string Cell(int row, int column) const;
  void SetCell(int row, int column, const std::string& text);
  // Selects data row Row (0-based) and gives the grid the focus.
  void SelectRow(int row);

private:
  std::vector<TColumnKind> Kinds;
  std::map<int, QStringList> PickLists;
};

class TFieldsMapper {
public:
  TSourceOptions* SourceOptions = nullptr; // not owned
  TDestOptions* DestOptions = nullptr;     // not owned
  std::string FieldsText;

  // The date-format column's pick list from the destination's matcher; hidden when it offers none.
  static void SetDateFormatPickList(TMapGrid& grid, TDestOptions& dest, int dateColumn);
  // The destination field that source column Column fills: its place among the selected
  // columns, -1 when it is not selected. A session that selects no column but names fields (one
  // written by hand, without Columns) is run with every column, column i into field i: so it is
  // shown.
  static int FieldIndexOf(TSourceOptions& source, TDestOptions& dest, int column);
  // Fills the grid from the session's column selection and destination fields (numeric -1: none).
  static void LoadGrid(TMapGrid& grid, TConvertSession& session, int includeColumn, int sourceColumn,
                       int fieldColumn, int dateColumn, int numericColumn);
  // The Set Target page's map check; its messages name grid rows from 1.
  static bool CheckGrid(TMapGrid& grid, int includeColumn, int fieldColumn);
  static void SelectAllRows(TMapGrid& grid, int includeColumn);
  static void SelectNoRows(TMapGrid& grid, int includeColumn);
  // The first Limit rows of an opened reader, values cut to 600 characters, columns at most
  // 300 pixels wide.
  static void FillPreviewGrid(QTableWidget& grid, TDataReader& reader, int limit);
  static bool IsFileNameColumn(TSourceOptions& source, const std::string& columnName);
  // Widens a grid column to fit Text (plus "ok"), never beyond 300 pixels.
  static void FitColumn(QTableWidget& grid, int column, const QString& text);

  // A map by equal names (letter case ignored) into FieldsText.
  void BuildDefaultFieldsText();
  // Empty when the text is an acceptable map, else the first problem.
  std::string ValidateFieldsText(const std::string& text);
};

class TFieldsMapStringTranslator {
public:
  TSourceOptions* SourceOptions = nullptr; // not owned
  TDestOptions* DestOptions = nullptr;     // not owned

  // Replaces the column selection and the destination fields by those of the text.
  void ApplyFieldsText(const std::string& text);
};
