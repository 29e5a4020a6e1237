/*
 * Opens one libssh session and hands it out through Handle. Connect sets host, port, user and
 * timeout, connects, and describes the server key for the caller's check (type, base64 blob,
 * SHA-256 fingerprint, size in bits). Only after the check passes does it send the password.
 * session_ is the only state; Disconnect frees it and runs before each Connect, on any Connect
 * failure and in the destructor.
 */
#include "platform/ssh/Client.h"

#include <libssh/libssh.h>

#include <cstdint>
#include <vector>

#include "platform/ssh/SshError.h"

namespace platform::ssh {

namespace {

std::vector<unsigned char> DecodeBase64(const std::string& text) {
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    size_t v = digits.find(c);
    // Decoding stops at the first character outside the alphabet, such as '=' padding; fewer than
    // 8 leftover bits are dropped.
    if (v == std::string::npos) break;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // Each full byte is the top 8 of the pending bits; older bits still in acc are masked off.
      out.push_back(static_cast<unsigned char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// Size of an RSA modulus from the key blob: string type, mpint e, mpint n.
int RsaBits(const std::vector<unsigned char>& blob) {
  size_t pos = 0;
  auto next = [&](size_t& start, size_t& len) {
    // Each field is a 4-byte big-endian length followed by that many bytes; a length running past
    // the blob makes the result 0.
    if (pos + 4 > blob.size()) return false;
    len = (size_t(blob[pos]) << 24) | (size_t(blob[pos + 1]) << 16) | (size_t(blob[pos + 2]) << 8) |
          size_t(blob[pos + 3]);
    pos += 4;
    if (len > blob.size() - pos) return false;
    start = pos;
    pos += len;
    return true;
  };
  size_t start = 0, len = 0;
  // The third field is the modulus n.
  if (!next(start, len) || !next(start, len) || !next(start, len)) return 0;
  // Leading zero bytes are skipped: 257 bytes starting 00 C3 leave 256, and 255*8 plus the 8 bits
  // of C3 gives 2048.
  while (len > 0 && blob[start] == 0) {
    ++start;
    --len;
  }
  if (len == 0) return 0;
  int bits = static_cast<int>(len - 1) * 8;
  for (unsigned char top = blob[start]; top; top >>= 1)
    ++bits;
  return bits;
}

int KeyBits(const std::string& type, const std::string& base64) {
  if (type == "ssh-rsa") return RsaBits(DecodeBase64(base64));
  if (type == "ssh-ed25519") return 256;
  if (type == "ecdsa-sha2-nistp256") return 256;
  if (type == "ecdsa-sha2-nistp384") return 384;
  if (type == "ecdsa-sha2-nistp521") return 521;
  // Any other key type has size 0.
  return 0;
}

HostKey DescribeKey(ssh_key key) {
  HostKey result;
  const char* type = ssh_key_type_to_char(ssh_key_type(key));
  result.Type = type ? type : "unknown";
  char* b64 = nullptr;
  // The strings are copied into the result and the library's buffers freed, so the key can be
  // freed right after.
  if (ssh_pki_export_pubkey_base64(key, &b64) == SSH_OK && b64) {
    result.Base64 = b64;
    ssh_string_free_char(b64);
  }
  unsigned char* hash = nullptr;
  size_t hashLen = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLen) == 0) {
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLen);
    if (text) {
      result.Fingerprint = text;
      ssh_string_free_char(text);
    }
    ssh_clean_pubkey_hash(&hash);
  }
  result.Bits = KeyBits(result.Type, result.Base64);
  return result;
}

} // namespace

Client::~Client() {
  Disconnect();
}

bool Client::IsConnected() const {
  return session_ && ssh_is_connected(session_);
}

void Client::Disconnect() {
  if (!session_) return;
  if (ssh_is_connected(session_)) ssh_disconnect(session_);
  ssh_free(session_);
  session_ = nullptr;
}

void Client::Connect(const ConnectOptions& options, const HostKeyCheck& checkHostKey) {
  Disconnect();
  const std::string where = options.Host + ":" + std::to_string(options.Port);
  ssh_session s = ssh_new();
  if (!s) throw SshError("Can not create an SSH session");
  // Stored before the try so that Disconnect in the catch frees the session on any failure.
  session_ = s;
  try {
    unsigned int port = static_cast<unsigned int>(options.Port);
    long timeout = options.TimeoutSeconds;
    int no = 0;
    // Only the settings given here count: no ~/.ssh/config, no agent, no user keys.
    ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &no);
    if (ssh_options_set(s, SSH_OPTIONS_HOST, options.Host.c_str()) != SSH_OK ||
        ssh_options_set(s, SSH_OPTIONS_PORT, &port) != SSH_OK ||
        ssh_options_set(s, SSH_OPTIONS_USER, options.User.c_str()) != SSH_OK ||
        ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout) != SSH_OK)
      throw SshError("Invalid SSH settings for " + where + ": " + ssh_get_error(s));
    if (ssh_connect(s) != SSH_OK)
      throw SshError("Can not connect to SSH server " + where + ": " + ssh_get_error(s));

    ssh_key key = nullptr;
    if (ssh_get_server_publickey(s, &key) != SSH_OK || !key)
      throw SshError("SSH server " + where + " sent no host key");
    HostKey described = DescribeKey(key);
    ssh_key_free(key);
    // A throw from the check reaches the catch before the password is sent.
    if (checkHostKey) checkHostKey(described);

    int rc = ssh_userauth_password(s, nullptr, options.Password.c_str());
    if (rc != SSH_AUTH_SUCCESS)
      throw SshAuthError("SSH authentication failed for user " + options.User + " at " + where +
                         (rc == SSH_AUTH_ERROR ? std::string(": ") + ssh_get_error(s) : std::string()));
  } catch (...) {
    Disconnect();
    throw;
  }
}

} // namespace platform::ssh
