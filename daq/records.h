#pragma once
// Allocation and release of the acquisition configuration's list nodes.
//
// Every node of a DAQStructure list is created with NewRecord (value-initialised, so a
// new node is all zeros apart from its members' own constructors) and released with
// delete, one node at a time, by the list's free routine. A failed allocation is fatal:
// it is reported as "Memory could not be allocated" at LOG_FATAL, which ends the process;
// should the exit hook return (tests), the caller sees null.
#include <cstdint>
#include <new>

namespace kordal::daq {

void ReportNoMemory();

template <class T>
T* NewRecord() {
  T* record = new (std::nothrow) T{};
  if (record == nullptr) ReportNoMemory();
  return record;
}

// Deletes every node of a singly linked list (after `release` has freed what a node owns)
// and empties the head. Nothing for a null head pointer.
template <class T, class Release>
void DeleteList(T** head, Release release) {
  if (head == nullptr) return;
  T* node = *head;
  *head = nullptr;
  while (node != nullptr) {
    T* next = node->next;
    release(node);
    delete node;
    node = next;
  }
}

template <class T>
void DeleteList(T** head) {
  DeleteList(head, [](T*) {});
}

// A new list with one node per node of `from`, in order, each filled by `copy(source, made)`
// from a new node; the links are the list's own. Null for an empty list.
template <class T, class Copy>
T* CopyListWith(const T* from, Copy copy) {
  T* head = nullptr;
  T** tail = &head;
  for (const T* node = from; node != nullptr; node = node->next) {
    T* made = NewRecord<T>();
    if (made == nullptr) break;
    copy(*node, *made);
    made->next = nullptr;
    *tail = made;
    tail = &made->next;
  }
  return head;
}

// A new list with a copy of every node of `from`, in order: each node is copied whole and
// then handed to `adjust(source, copy)`, which gives the copy what the node owns and clears
// its run-time parts. Null for an empty list.
template <class T, class Adjust>
T* CopyList(const T* from, Adjust adjust) {
  return CopyListWith(from, [&adjust](const T& source, T& made) {
    made = source;
    made.next = nullptr;
    adjust(source, made);
  });
}

template <class T>
T* CopyList(const T* from) {
  return CopyList(from, [](const T&, T&) {});
}

// The number of nodes of a list (0 for none).
template <class T>
uint32_t ListLength(const T* list) {
  uint32_t count = 0;
  for (; list != nullptr; list = list->next) ++count;
  return count;
}

// Appends a node at the end of a list (or makes it the head).
template <class T>
void AppendRecord(T** head, T* node) {
  if (head == nullptr || node == nullptr) return;
  while (*head != nullptr) head = &(*head)->next;
  *head = node;
}

// Takes `node` out of the list (the link before it skips it) and clears its own link; the
// node stays allocated. Nothing when the list does not hold it.
template <class T>
void UnlinkRecord(T** head, T* node) {
  if (head == nullptr || node == nullptr) return;
  for (T** link = head; *link != nullptr; link = &(*link)->next) {
    if (*link != node) continue;
    *link = node->next;
    node->next = nullptr;
    return;
  }
}

}  // namespace kordal::daq
