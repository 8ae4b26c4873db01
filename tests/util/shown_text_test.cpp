/*
 * Checks the helpers that translate a text, fill its %s places and tell a blank name from a real
 * one.
 */
#include "util/shown_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownText, ATextIsTranslatedWhenThereIsATranslationAndFilledPartByPart) {
  EXPECT_EQ(kordal::util::Translated(nullptr, "From"), "From");
  EXPECT_EQ(kordal::util::Translated([](const char*) { return std::string("Von"); }, "From"), "Von");
  EXPECT_EQ(kordal::util::Filled("%s: \"%s\".", {"To", "%s"}), "To: \"%s\".") << "a part is never filled in";
  // With fewer parts than places, the places left over stay in the text as they are.
  EXPECT_EQ(kordal::util::Filled("%s and %s", {"one"}), "one and %s");
}

TEST(ShownText, ANameOfNothingOrOfBlanksOnlyIsEmpty) {
  for (const char* name : {"", " ", "\t\r\n "}) EXPECT_TRUE(kordal::util::IsEmptyName(name)) << '"' << name << '"';
  for (const char* name : {"a", " Plot 1 ", "\t."}) EXPECT_FALSE(kordal::util::IsEmptyName(name)) << name;
}

}  // namespace
