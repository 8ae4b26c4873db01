#pragma once
// The two-column list that every MDF 3 object can describe itself in. The library creates no
// window: a caller hands in its list control behind this interface, or a PropertyTable.

#include <string>
#include <string_view>
#include <vector>

namespace tarvex::mdf3 {

enum class ColumnAlign { Left, Right };

// A column width that asks the control to size the column to its contents.
constexpr int kAutoColumnWidth = 0xFFFF;

// What the listings use of a report-mode list control. Header items are the column titles.
class PropertyList {
 public:
  virtual ~PropertyList() = default;

  virtual void DeleteAllItems() = 0;
  // Inserts a row at index row with its column-0 text; returns the row's index.
  virtual int InsertItem(int row, std::u16string_view text) = 0;
  virtual void SetItemText(int row, int column, std::u16string_view text) = 0;
  virtual int GetItemCount() const = 0;

  virtual int GetHeaderItemCount() const = 0;
  virtual void DeleteHeaderItem(int index) = 0;
  virtual void SetHeaderItemText(int index, std::u16string_view text) = 0;
  virtual void InsertColumn(int index, std::u16string_view title, ColumnAlign align, int width) = 0;
  virtual void DeleteColumn(int index) = 0;
  virtual void SetColumnWidth(int column, int width) = 0;

  virtual void LockWindowUpdate() = 0;
  virtual void UnlockWindowUpdate() = 0;
};

// Holds window updates back for its lifetime.
class UpdateLock {
 public:
  explicit UpdateLock(PropertyList& list) : list_(list) { list_.LockWindowUpdate(); }
  ~UpdateLock() { list_.UnlockWindowUpdate(); }
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

 private:
  PropertyList& list_;
};

// A list kept in memory, for callers that draw the rows themselves.
class PropertyTable : public PropertyList {
 public:
  struct Column {
    std::u16string title;
    ColumnAlign align = ColumnAlign::Left;
    int width = 0;
  };

  // count columns of empty title, as a fresh control with its columns made by the caller.
  explicit PropertyTable(int columns = 0);

  void DeleteAllItems() override { rows_.clear(); }
  int InsertItem(int row, std::u16string_view text) override;
  void SetItemText(int row, int column, std::u16string_view text) override;
  int GetItemCount() const override { return static_cast<int>(rows_.size()); }

  int GetHeaderItemCount() const override { return static_cast<int>(columns_.size()); }
  void DeleteHeaderItem(int index) override { DeleteColumn(index); }
  void SetHeaderItemText(int index, std::u16string_view text) override;
  void InsertColumn(int index, std::u16string_view title, ColumnAlign align, int width) override;
  void DeleteColumn(int index) override;
  void SetColumnWidth(int column, int width) override;

  void LockWindowUpdate() override { ++lock_depth_; }
  void UnlockWindowUpdate() override { --lock_depth_; }

  const std::vector<Column>& Columns() const { return columns_; }
  // The text of a cell; empty for a cell never set or outside the table.
  std::u16string Text(int row, int column) const;
  int LockDepth() const { return lock_depth_; }

 private:
  bool IsColumn(int index) const { return index >= 0 && index < static_cast<int>(columns_.size()); }

  std::vector<Column> columns_;
  std::vector<std::vector<std::u16string>> rows_;
  int lock_depth_ = 0;
};

// Gives the list the "Property" and "Contents" columns, once per process: a data-block listing,
// which makes columns of its own, clears the mark so that the next block listing sets them again.
void PrepareListColumns(PropertyList& list);
void ClearListColumnsPrepared();
bool ListColumnsPrepared();

}  // namespace tarvex::mdf3
