#pragma once
// The texts a dialog's model shows and judges without the GUI (models lie below it): a text in
// the user's language through the callable the GUI hands in, a translated text filled in where
// it holds "%s" (a catalogue's text is never a format), and the one test of an empty name. Pure
// functions of their arguments; any thread.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kordal::util {

// A shown text in the user's language; empty: the text as written.
using TranslateText = std::function<std::string(const char* text)>;

// `text` through `translate`, or as written when there is none.
std::string Translated(const TranslateText& translate, const char* text);

// The text with each "%s" replaced by the next of `parts`; a part is never read for "%s".
std::string Filled(std::string text, std::initializer_list<std::string> parts);

// A name of nothing or of blanks only (spaces, tabs, line breaks), which would leave a caption,
// a tab or a row blank.
bool IsEmptyName(std::string_view name);

}  // namespace kordal::util
