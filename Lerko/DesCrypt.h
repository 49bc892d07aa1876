/*
 * The frame cipher: a DES-structured block cipher in ECB mode, single (key of
 * up to 8 bytes) or two-key triple (9 to 16 bytes, encrypt-decrypt-encrypt).
 * It uses the standard tables but orders bits its own way (least significant
 * bit first, S-box outputs least significant bit first, no final exchange of
 * halves), so its output is not standard DES; the server speaks the same
 * variant. No state is shared between calls, so any thread may call it. It
 * only obscures: there is no integrity check and the key travels in the open.
 */
#pragma once

#include <cstdint>

// Transforms (length + 7) / 8 blocks from `in` to `out` (which may be `in`);
// both must hold that many whole blocks. A key shorter than 16 bytes is
// padded with zeros; only the first 16 bytes are used. False, touching
// nothing, when a pointer is null or length is not positive.
bool DesCrypt(std::uint8_t* out, const std::uint8_t* in, int length, const std::uint8_t* key, int keyLength,
              bool decrypt);
