// OpenSSL 3 marks the single-block DES and MD5 calls deprecated; they are exactly what the
// stored-password format needs, so the deprecation is silenced here only.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "core/DESCipher.h"

#include "core/AppSettings.h"
#include "core/StrHelpers.h"
#include "platform/rtl/Exception.h"

#include <openssl/des.h>
#include <openssl/evp.h>

namespace {

constexpr const char* kDefaultPassPhrase = "80716";

DES_key_schedule MakeSchedule(std::string_view key) {
  // The key is zero-filled to 8 bytes and cut at 8, so keys that share their first 8 bytes give
  // the same schedule.
  DES_cblock k{};
  for (std::size_t i = 0; i < 8 && i < key.size(); ++i)
    k[i] = static_cast<unsigned char>(key[i]);
  DES_key_schedule ks;
  // The unchecked call applies no parity or weak-key test, so any 8 bytes are taken as they are.
  DES_set_key_unchecked(&k, &ks);
  return ks;
}

std::string CryptBlocks(std::string_view data, const DES_key_schedule& ks, int enc) {
  std::string out;
  out.reserve(data.size());
  // Only whole 8-byte blocks are processed, a trailing partial block is dropped, and each block is
  // ciphered on its own (ECB).
  for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
    DES_cblock in, res;
    for (int j = 0; j < 8; ++j)
      in[j] = static_cast<unsigned char>(data[i + static_cast<std::size_t>(j)]);
    DES_ecb_encrypt(&in, &res, const_cast<DES_key_schedule*>(&ks), enc);
    out.append(reinterpret_cast<const char*>(res), 8);
  }
  return out;
}

} // namespace

std::string GetPasswordPassPhrase() {
  std::string phrase;
  try {
    phrase = ReadAppSetting("PasswordPassPhrase");
  } catch (const Exception&) {
    // An unreadable conf.ini must not make stored passwords unreadable.
  }
  // An empty setting counts as unset and selects the default phrase.
  return phrase.empty() ? kDefaultPassPhrase : phrase;
}

std::string MakeKeyText(std::string_view passPhrase) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(passPhrase.data(), passPhrase.size(), digest, &len, EVP_md5(), nullptr) != 1)
    throw Exception("MD5 is not available");
  // Lower-case hex of the 16-byte MD5 digest gives 32 characters, of which MakeSchedule uses only
  // the first 8.
  std::string hex;
  static const char digits[] = "0123456789abcdef";
  for (unsigned int i = 0; i < len; ++i) {
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

std::string DESEncryptString(std::string_view data, std::string_view key) {
  // A final zero byte is refused because decryption strips trailing zero padding and could not
  // tell that byte apart from it.
  if (!data.empty() && data.back() == '\0') throw Exception("Error: the last char is NULL char.");
  std::string padded(data);
  if (padded.size() % 8) padded.append(8 - padded.size() % 8, '\0');
  return CryptBlocks(padded, MakeSchedule(key), DES_ENCRYPT);
}

std::string DESDecryptString(std::string_view data, std::string_view key) {
  std::string out = CryptBlocks(data, MakeSchedule(key), DES_DECRYPT);
  // Strips the zero padding that DESEncryptString added.
  while (!out.empty() && out.back() == '\0')
    out.pop_back();
  return out;
}

std::string DESEncryptToHex(std::string_view data, std::string_view key) {
  return StrToHex(DESEncryptString(data, key));
}

std::uint8_t HexPairToByte(std::string_view pair) {
  unsigned v = 0;
  for (char c : pair) {
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else
      throw Exception("Error: not a Hex String");
    // Digits accumulate high digit first: "3F" gives 3*16+15 = 63.
    v = v * 16 + d;
  }
  return static_cast<std::uint8_t>(v);
}

std::string DESDecryptFromHex(std::string_view hex, std::string_view key) {
  std::string bytes;
  // Steps in pairs, so an odd trailing digit is skipped; any non-hex character raises through
  // HexPairToByte.
  for (std::size_t i = 0; i + 2 <= hex.size(); i += 2)
    bytes += static_cast<char>(HexPairToByte(hex.substr(i, 2)));
  return DESDecryptString(bytes, key);
}

std::string DESCryptBlock(int mode, std::string_view block, std::string_view key) {
  // Longer input is cut to 8 bytes and shorter input zero-filled; any mode other than 0 deciphers.
  std::string b(block.substr(0, 8));
  b.resize(8, '\0');
  return CryptBlocks(b, MakeSchedule(key), mode == 0 ? DES_ENCRYPT : DES_DECRYPT);
}

std::string EncryptPassword(std::string_view plain) {
  // The key is derived again from the current pass phrase on every call, so deciphering must run
  // under the same phrase as enciphering did.
  return DESEncryptToHex(plain, MakeKeyText(GetPasswordPassPhrase()));
}

std::string DecryptPassword(std::string_view stored) {
  return DESDecryptFromHex(stored, MakeKeyText(GetPasswordPassPhrase()));
}
