#include "mdf4/md5.h"

namespace tarvex {

// The software MD5 of mbed TLS fails only on bad arguments, which these calls never pass.
m4Md5::m4Md5() {
  mbedtls_md5_init(&context_);
  mbedtls_md5_starts_ret(&context_);
}

m4Md5::~m4Md5() { mbedtls_md5_free(&context_); }

m4Md5::m4Md5(const m4Md5& other) {
  mbedtls_md5_init(&context_);
  mbedtls_md5_clone(&context_, &other.context_);
}

m4Md5& m4Md5::operator=(const m4Md5& other) {
  if (this != &other) mbedtls_md5_clone(&context_, &other.context_);
  return *this;
}

void m4Md5::Reset() { mbedtls_md5_starts_ret(&context_); }

void m4Md5::Update(const void* data, size_t size) {
  if (size != 0) mbedtls_md5_update_ret(&context_, static_cast<const unsigned char*>(data), size);
}

void m4Md5::Finish(uint8_t digest[16]) {
  mbedtls_md5_finish_ret(&context_, digest);
  Reset();
}

}  // namespace tarvex
