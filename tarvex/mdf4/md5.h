// MD5 (RFC 1321) of a byte stream, for the checksum of embedded attachments, on mbed TLS.
#pragma once

#include <mbedtls/md5.h>

#include <cstddef>
#include <cstdint>

namespace tarvex {

class m4Md5 {
 public:
  m4Md5();
  ~m4Md5();
  m4Md5(const m4Md5& other);
  m4Md5& operator=(const m4Md5& other);

  // Back to the initial state: no bytes seen.
  void Reset();
  void Update(const void* data, size_t size);
  // Writes the 16-byte digest; the context is then back in its initial state.
  void Finish(uint8_t digest[16]);

 private:
  mbedtls_md5_context context_;
};

}  // namespace tarvex
