/*
 * Nodes live in one vector and refer to each other by index, so a click's state runs down through
 * the child lists and the result then climbs the parent links to the top.
 */
#include "dialogs/check_tree.h"

namespace kordal::dialogs {

int CheckTree::Append(int parent) {
  const int index = static_cast<int>(items_.size());
  items_.push_back(Node{Valid(parent) ? parent : kNone, {}, CheckState::kUnchecked});
  if (Valid(parent)) items_[parent].children.push_back(index);
  return index;
}

const std::vector<int>& CheckTree::Children(int item) const {
  static const std::vector<int> none;
  return Valid(item) ? items_[item].children : none;
}

void CheckTree::Set(int item, CheckState state) {
  if (Valid(item)) items_[item].state = state;
}

// Does no index check of its own: Toggle makes it before the first call, and the children are
// indexes that Append handed out.
void CheckTree::SetSubtree(int item, CheckState state) {
  items_[item].state = state;
  for (int child : items_[item].children) SetSubtree(child, state);
}

void CheckTree::Toggle(int item, CheckState state) {
  if (!Valid(item)) return;
  SetSubtree(item, state);
  RecomputeAncestors(item);
}

void CheckTree::RecomputeAncestors(int item) {
  for (int node = Parent(item); node != kNone; node = Parent(node)) {
    bool all_checked = true;
    bool all_unchecked = true;
    for (int child : items_[node].children) {
      // One checked and one unchecked child clear both flags, as does a single undetermined child,
      // so the parent becomes undetermined.
      all_checked = all_checked && items_[child].state == CheckState::kChecked;
      all_unchecked = all_unchecked && items_[child].state == CheckState::kUnchecked;
    }
    items_[node].state = all_checked     ? CheckState::kChecked
                         : all_unchecked ? CheckState::kUnchecked
                                         : CheckState::kUndetermined;
  }
}

}  // namespace kordal::dialogs
