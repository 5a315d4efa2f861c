#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The MD5 message digest (RFC 1321). Used only to name a per-installation folder, never for
// security.
class Md5 {
public:
    Md5();

    void update(const void* bytes, size_t count);
    // Ends the message and returns the 16-byte digest; the object is then spent.
    void finish(uint8_t digest[16]);

    // The digest of `bytes` as 32 lower-case hexadecimal digits.
    static std::wstring hexDigest(std::string_view bytes);

private:
    void _transform(const uint8_t block[64]);

    uint32_t m_state[4];
    uint64_t m_length = 0; // bytes so far
    uint8_t m_buffer[64];
};
