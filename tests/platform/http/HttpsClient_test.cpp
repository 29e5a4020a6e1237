// https against a TLS server of the test's own on 127.0.0.1, with a certificate made for the
// test: refused while the certificate is not trusted, or names another host; fetched once the
// test trusts it.
#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <thread>

using namespace platform::http;

namespace {

class TTlsServer {
public:
  TTlsServer() {
    Key = EVP_EC_gen("prime256v1");
    Cert = X509_new();
    X509_set_version(Cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(Cert), 1);
    // The certificate's validity starts a minute before now and ends an hour after.
    X509_gmtime_adj(X509_getm_notBefore(Cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(Cert), 3600);
    X509_set_pubkey(Cert, Key);
    X509_NAME* Name = X509_get_subject_name(Cert);
    X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // The issuer is set to the subject, so the certificate signs itself. Trusting the file written
    // by WriteCertificate is then enough to trust it.
    X509_set_issuer_name(Cert, Name);
    X509V3_CTX Ctx;
    X509V3_set_ctx_nodb(&Ctx);
    X509V3_set_ctx(&Ctx, Cert, Cert, nullptr, nullptr, 0);
    for (auto [Nid, Value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* Ext = X509V3_EXT_conf_nid(nullptr, &Ctx, Nid, Value);
      X509_add_ext(Cert, Ext, -1);
      X509_EXTENSION_free(Ext);
    }
    X509_sign(Cert, Key, EVP_sha256());
    // A client that refuses the certificate hangs up before the reply: writing to it must fail,
    // not end the test process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    Ssl = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(Ssl, Cert);
    SSL_CTX_use_PrivateKey(Ssl, Key);

    // The address is zeroed, so its port is 0 and the kernel picks a free one. getsockname then
    // reads that port back into Port.
    Listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(Listen, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 || ::listen(Listen, 8) != 0)
      throw std::runtime_error("listen");
    socklen_t L = sizeof A;
    ::getsockname(Listen, reinterpret_cast<sockaddr*>(&A), &L);
    Port = ntohs(A.sin_port);
    // The worker starts last, once Ssl, Listen and Port are all set, because Serve uses them.
    Worker = std::thread([this] { Serve(); });
  }
  ~TTlsServer() {
    // The shutdown makes the blocked accept fail, so Serve returns. The join has to come before
    // SSL_CTX_free, because the worker still uses Ssl.
    Stop = true;
    ::shutdown(Listen, SHUT_RDWR);
    ::close(Listen);
    Worker.join();
    SSL_CTX_free(Ssl);
    X509_free(Cert);
    EVP_PKEY_free(Key);
  }
  void WriteCertificate(const std::string& File) const {
    std::FILE* F = std::fopen(File.c_str(), "w");
    PEM_write_X509(F, Cert);
    std::fclose(F);
  }
  int Port = 0;

private:
  void Serve() {
    while (!Stop) {
      int C = ::accept(Listen, nullptr, nullptr);
      if (C < 0) return;
      SSL* S = SSL_new(Ssl);
      SSL_set_fd(S, C);
      // The handshake fails when the client refuses the certificate. The connection is then only
      // freed and closed, and nothing is written to it.
      if (SSL_accept(S) == 1) {
        char Buf[4096];
        std::string In;
        int N;
        // The loop reads until the blank line that ends the request head, or until the peer stops
        // sending. Any request body is ignored.
        while (In.find("\r\n\r\n") == std::string::npos && (N = SSL_read(S, Buf, sizeof Buf)) > 0)
          In.append(Buf, static_cast<size_t>(N));
        std::string Out = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 6\r\n\r\n";
        // A HEAD request gets the same headers, with Content-Length 6, but no body.
        if (In.rfind("HEAD", 0) != 0) Out += "secure";
        SSL_write(S, Out.data(), static_cast<int>(Out.size()));
        SSL_shutdown(S);
      }
      SSL_free(S);
      ::close(C);
    }
  }
  EVP_PKEY* Key = nullptr;
  X509* Cert = nullptr;
  SSL_CTX* Ssl = nullptr;
  int Listen = -1;
  std::atomic<bool> Stop{false};
  std::thread Worker;
};

// Fetch gathers every chunk that Get passes to the callback into one string.
std::string Fetch(THttpClient& C, const std::string& Url) {
  std::string Body;
  C.Get(Url, [&](const char* D, size_t N) { Body.append(D, N); });
  return Body;
}

TEST(HttpsClientTest, CertificatesAndHostNamesAreVerified) {
  TTlsServer Server;
  std::string Ip = "https://127.0.0.1:" + std::to_string(Server.Port) + "/";
  THttpClient C;
  EXPECT_THROW(Fetch(C, Ip), EHttpError) << "a certificate nobody vouches for";

  // The process id in the file name keeps test runs that happen at the same time from sharing one
  // file.
  std::string Ca = ::testing::TempDir() + "tabulon_test_ca_" + std::to_string(::getpid()) + ".pem";
  Server.WriteCertificate(Ca);
  // The same client is reused, so the test relies on Options being read at each request.
  C.Options.CaFile = Ca;
  EXPECT_EQ(Fetch(C, Ip), "secure") << "trusted";
  EXPECT_THROW(Fetch(C, "https://localhost:" + std::to_string(Server.Port) + "/"), EHttpError)
      << "the certificate names another host";
  std::remove(Ca.c_str());
}

} // namespace
