// The analysis library's sources join this folder issue by issue.
namespace kordal::analysis { int library_linked = 1; }
