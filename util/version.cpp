#include "util/version.h"

#include <cstdio>

std::string GetVersionString() {
  char text[64];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", GetVersionMajor(), GetVersionMinor(), GetVersionHotfix(),
                GetVersionBuild());
  return text;
}

std::string GetVersionTitle() {
  char text[64];
  if (GetVersionHotfix() != 0)
    std::snprintf(text, sizeof text, "KordalRT %u.%u hotfix %u 64-bit", GetVersionMajor(), GetVersionMinor(),
                  GetVersionHotfix());
  else
    std::snprintf(text, sizeof text, "KordalRT %u.%u 64-bit", GetVersionMajor(), GetVersionMinor());
  return text;
}
