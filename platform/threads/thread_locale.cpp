/*
 * Puts the calling thread on a "C" locale while the object lives; the destructor switches back
 * before freeing, since a locale in use must not be freed.
 */
#include "platform/threads/thread_locale.h"

#include <locale.h>

namespace kordal::threads {

ScopedCLocale::ScopedCLocale() {
  locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (c == static_cast<locale_t>(0)) return;
  c_locale_ = c;
  previous_ = uselocale(c);
}

ScopedCLocale::~ScopedCLocale() {
  if (c_locale_ == nullptr) return;
  uselocale(static_cast<locale_t>(previous_));
  freelocale(static_cast<locale_t>(c_locale_));
}

}  // namespace kordal::threads
