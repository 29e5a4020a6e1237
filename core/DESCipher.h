#pragma once
// The stored form of passwords kept in INI files: DES in ECB mode over the password's bytes,
// keyed by the first 8 characters of the lower-case hexadecimal MD5 digest of a pass phrase,
// written as upper-case hexadecimal text. The pass phrase is the conf.ini setting
// [App] PasswordPassPhrase, "80716" when unset, so files written by earlier versions still read.
// The cipher itself is OpenSSL's.
#include <cstdint>
#include <string>
#include <string_view>

// The pass phrase in effect and the key text made from it.
std::string GetPasswordPassPhrase();
std::string MakeKeyText(std::string_view passPhrase);

// The stored form of Plain (empty for an empty password) and back.
std::string EncryptPassword(std::string_view plain);
std::string DecryptPassword(std::string_view stored);

// Byte-string cipher: Data is filled up with bytes 0 to whole 8-byte blocks (so a text whose
// last byte is 0 raises "Error: the last char is NULL char."); Key is filled up with bytes 0
// to 8 and only its first 8 bytes count. Deciphering ignores an incomplete last block and
// removes trailing bytes 0.
std::string DESEncryptString(std::string_view data, std::string_view key);
std::string DESDecryptString(std::string_view data, std::string_view key);
// The same with two upper-case hexadecimal digits per byte; a last single digit is ignored.
std::string DESEncryptToHex(std::string_view data, std::string_view key);
std::string DESDecryptFromHex(std::string_view hex, std::string_view key);
// The value of up to two hexadecimal digits (either letter case); any other character raises
// "Error: not a Hex String".
std::uint8_t HexPairToByte(std::string_view pair);
// One 8-byte block: Mode 0 enciphers, Mode 1 deciphers.
std::string DESCryptBlock(int mode, std::string_view block, std::string_view key);
