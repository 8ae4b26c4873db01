#pragma once
// A tree of three-state check boxes without a display: items in depth-first order, each
// with its parent and children. A user's change goes to the item's whole subtree and then
// every ancestor takes the state its children agree on (undetermined when they differ).
// The analysis configuration dialogs keep their check states here and copy them to their
// tree controls. Plain data; any thread; no failure paths (bad indexes are ignored).
#include <cstddef>
#include <vector>

namespace kordal::dialogs {

enum class CheckState { kUnchecked, kChecked, kUndetermined };

class CheckTree {
 public:
  static constexpr int kNone = -1;

  // Appends an item under `parent` (kNone for a top-level item), unchecked; its index.
  int Append(int parent);
  std::size_t Size() const { return items_.size(); }
  int Parent(int item) const { return Valid(item) ? items_[item].parent : kNone; }
  const std::vector<int>& Children(int item) const;
  CheckState State(int item) const { return Valid(item) ? items_[item].state : CheckState::kUnchecked; }

  // Sets one item's state only, as the stored tables say it; nothing else moves.
  void Set(int item, CheckState state);
  // What a click does: the state goes to the subtree, then the ancestors are recomputed.
  void Toggle(int item, CheckState state);
  // Recomputes the ancestors of `item` from their children, nearest first.
  void RecomputeAncestors(int item);

 private:
  struct Node {
    int parent = kNone;
    std::vector<int> children;
    CheckState state = CheckState::kUnchecked;
  };
  bool Valid(int item) const { return item >= 0 && static_cast<std::size_t>(item) < items_.size(); }
  void SetSubtree(int item, CheckState state);
  std::vector<Node> items_;
};

}  // namespace kordal::dialogs
