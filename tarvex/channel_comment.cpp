/*
 * Parses a channel's XML comment and picks the plain comment, axis monotony and raster from the
 * direct children of the root element. Monotony is the return value, while the others go into the
 * caller's references and are written only when their element or attribute is found, so callers
 * should set defaults first. If an element occurs twice, the later one wins.
 */
#include "channel_comment.h"

#include <pugixml.hpp>

#include <array>
#include <cstring>
#include <string_view>

#include "block_text.h"
#include "mdf3/c_number.h"

namespace tarvex {

namespace {

// The order defines the returned codes: position plus one, so MON_INCREASE gives 2. Reordering or
// inserting entries would change them.
constexpr std::array<const char*, 7> kMonotonyTexts = {
    "MON_DECREASE", "MON_INCREASE", "STRICT_DECREASE", "STRICT_INCREASE", "MONOTONOUS", "STRICT_MON", "NOT_MON"};

// Element and attribute names compare without their namespace prefix.
std::string_view LocalName(const char* name) {
  // The last colon counts, so a name such as ho:TX compares as TX.
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The text of the node and all its descendants, without surrounding white space.
std::string NodeText(const pugi::xml_node& node) {
  std::string text;
  struct Collect : pugi::xml_tree_walker {
    std::string* out;
    bool for_each(pugi::xml_node& n) override {
      if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) *out += n.value();
      return true;
    }
  } collect;
  collect.out = &text;
  // traverse is not a const method, so it needs a handle of its own; the copy refers to the same
  // node and duplicates no XML.
  pugi::xml_node copy = node;
  copy.traverse(collect);
  const size_t begin = text.find_first_not_of(" \t\r\n");
  // Text that is all white space ends here, which guarantees that the search for the last
  // character below finds one.
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

int MonotonyCode(const std::string& text) {
  for (size_t i = 0; i < kMonotonyTexts.size(); ++i)
    if (EqualsIgnoringCase(text, kMonotonyTexts[i])) return static_cast<int>(i) + 1;
  return 0;
}

double Number(const char* text) {
  const char* end = nullptr;
  return ParseCNumber(text, &end);
}

}  // namespace

int ParseChannelCommentXml(const std::u16string& xml, double& raster, double& minimum, double& maximum,
                           std::u16string& comment) {
  // No entity is ever resolved; a document with a DTD is refused outright, as a DOM
  // that prohibits DTDs does, rather than read with its entity references left as text.
  pugi::xml_document document;
  // The length is passed in bytes, not in UTF-16 units. parse_doctype is needed because
  // parse_default leaves the doctype node out of the tree, and the check below would then never
  // see it.
  const pugi::xml_parse_result parsed = document.load_buffer(
      xml.data(), xml.size() * sizeof(char16_t), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf16);
  if (!parsed) return 0;
  for (const pugi::xml_node& node : document.children())
    if (node.type() == pugi::node_doctype) return 0;
  const pugi::xml_node root = document.document_element();
  if (!root) return 0;

  int monotony = 0;
  for (const pugi::xml_node& node : root.children()) {
    if (node.type() != pugi::node_element) continue;
    const std::string_view name = LocalName(node.name());
    if (name == "TX") {
      // pugixml has by default turned CR LF into a single LF, and DecodeBlockText puts the CR
      // back.
      comment = DecodeBlockText(NodeText(node).c_str());
    } else if (name == "axis_monotony") {
      // An unrecognised text gives code 0 and leaves a code found earlier in place.
      if (const int code = MonotonyCode(NodeText(node))) monotony = code;
    } else if (name == "raster") {
      raster = Number(NodeText(node).c_str());
      // The limits are attributes of the raster element, and their names match in any case, unlike
      // the element names above. A missing limit keeps the caller's value.
      for (const pugi::xml_attribute& attribute : node.attributes()) {
        const std::string_view attribute_name = LocalName(attribute.name());
        if (EqualsIgnoringCase(attribute_name, "min")) minimum = Number(attribute.value());
        if (EqualsIgnoringCase(attribute_name, "max")) maximum = Number(attribute.value());
      }
    }
  }
  return monotony;
}

}  // namespace tarvex
