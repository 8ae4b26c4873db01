// MD5 (RFC 1321) of a byte stream, for the checksum of embedded attachments.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvex {

class m4Md5 {
 public:
  m4Md5() { Reset(); }
  // Back to the initial state: no bytes seen.
  void Reset();
  void Update(const void* data, size_t size);
  // Writes the 16-byte digest; the context is then back in its initial state.
  void Finish(uint8_t digest[16]);

 private:
  void Transform(const uint8_t block[64]);

  uint32_t state_[4];
  uint64_t bytes_ = 0;
  uint8_t pending_[64];
};

}  // namespace tarvex
