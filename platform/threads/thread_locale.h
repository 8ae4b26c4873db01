#pragma once
// Number formatting in the "C" form on the calling thread, whatever locale the program's
// windows chose: for text files whose numbers other tools read back.
namespace kordal::threads {

// While it lives, the calling thread formats and parses numbers in the "C" locale; the
// thread's previous locale returns when it ends. Without a "C" locale object (no memory) it
// changes nothing.
class ScopedCLocale {
 public:
  ScopedCLocale();
  ~ScopedCLocale();
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  void* c_locale_ = nullptr;
  void* previous_ = nullptr;
};

}  // namespace kordal::threads
