/*
 * Loads the shared library with RTLD_NOW, so unresolved functions fail here.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include "tests/support/build_paths.h"

TEST(TarvexLibrary, SharedLibraryLoads) {
  void* handle = dlopen(TARVEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  dlclose(handle);
}
