#include "com/com_base.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tarvex::com {

const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool operator==(const GUID& a, const GUID& b) {
  return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
         std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

std::string GuidText(const GUID& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

bool ParseGuid(const std::string& text, GUID& guid) {
  static const char kPattern[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (text.size() != sizeof kPattern - 1) return false;
  uint8_t bytes[16];
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (kPattern[i] != 'X') {
      if (text[i] != kPattern[i]) return false;
      continue;
    }
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return false;
    if (count % 2 == 0)
      bytes[count / 2] = static_cast<uint8_t>(digit << 4);
    else
      bytes[count / 2] |= static_cast<uint8_t>(digit);
    ++count;
  }
  guid.data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  guid.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  guid.data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(guid.data4, bytes + 8, 8);
  return true;
}

namespace {

// The byte count sits in the 32 bits before the characters.
uint32_t* Prefix(BSTR text) { return reinterpret_cast<uint32_t*>(text) - 1; }

}  // namespace

BSTR SysAllocStringLen(const char16_t* text, uint32_t length) {
  if (length > (UINT32_MAX - 8) / 2) return nullptr;
  auto* block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + (size_t(length) + 1) * sizeof(char16_t)));
  if (!block) return nullptr;
  block[0] = length * 2;
  BSTR chars = reinterpret_cast<BSTR>(block + 1);
  if (text)
    std::memcpy(chars, text, size_t(length) * sizeof(char16_t));
  else
    std::memset(chars, 0, size_t(length) * sizeof(char16_t));
  chars[length] = 0;
  return chars;
}

BSTR SysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<uint32_t>(std::char_traits<char16_t>::length(text)));
}

void SysFreeString(BSTR text) {
  if (text) std::free(Prefix(text));
}

uint32_t SysStringLen(BSTR text) { return text ? *Prefix(text) / 2 : 0; }

void VariantClear(VARIANT* variant) {
  if (!variant) return;
  if (variant->vt == VT_BSTR) SysFreeString(variant->bstrVal);
  *variant = VARIANT{};
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lower_bound, ULONG elements) {
  if (type != VT_R8) return nullptr;  // the one element type the server hands over
  auto* array = new (std::nothrow) SAFEARRAY{};
  if (!array) return nullptr;
  array->data = elements ? std::calloc(elements, sizeof(double)) : nullptr;
  if (elements && !array->data) {
    delete array;
    return nullptr;
  }
  array->dimensions = 1;
  array->element_size = sizeof(double);
  array->bound = {elements, lower_bound};
  array->element_type = type;
  return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  if (array->locks) return static_cast<HRESULT>(0x8002000D);  // DISP_E_ARRAYISLOCKED
  std::free(array->data);
  delete array;
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  ++array->locks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!array || array->locks == 0) return E_INVALIDARG;
  --array->locks;
  return S_OK;
}

}  // namespace tarvex::com
