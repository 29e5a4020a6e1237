/*
 * Tests HostKeyStore against a known_hosts file in a folder of its own for each test. Names are
 * built as "[host]:port". Check compares a stored key by type and blob to tell Known, Changed and
 * Unknown apart. Add replaces the line of one name and rewrites the file, and lines written
 * without brackets count as port 22.
 */
#include "platform/ssh/HostKeyStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using platform::ssh::HostKey;
using platform::ssh::HostKeyState;
using platform::ssh::HostKeyStore;

namespace {

class HostKeyStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name keep the folders of parallel runs and of different tests
    // apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("hostkeys-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string File() const { return (dir_ / "known_hosts").string(); }
  std::filesystem::path dir_;
};

const HostKey kA{"ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIA1", "SHA256:a", 256};
const HostKey kB{"ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIB2", "SHA256:b", 256};
// This key has the same blob as kA under another type, so a match has to compare the type as well.
const HostKey kRsaSameBlob{"ssh-rsa", "AAAAC3NzaC1lZDI1NTE5AAAAIA1", "SHA256:c", 2048};

} // namespace

TEST_F(HostKeyStoreTest, KeyNameAlwaysCarriesThePort) {
  EXPECT_EQ(HostKeyStore::KeyName("gw.example", 22), "[gw.example]:22");
  EXPECT_EQ(HostKeyStore::KeyName("127.0.0.1", 2222), "[127.0.0.1]:2222");
}

TEST_F(HostKeyStoreTest, TellsKnownUnknownAndChangedKeysApart) {
  HostKeyStore store(File());
  const std::string name = HostKeyStore::KeyName("gw", 22);
  // A missing file reads as an empty store, not as an error.
  EXPECT_EQ(store.Check(name, kA), HostKeyState::Unknown); // no file yet
  store.Add(name, kA);
  store.Add(HostKeyStore::KeyName("gw", 2222), kB);

  struct Case {
    std::string name;
    HostKey key;
    HostKeyState expected;
  } cases[] = {
      {name, kA, HostKeyState::Known},
      {name, kB, HostKeyState::Changed},
      {name, kRsaSameBlob, HostKeyState::Changed},
      {HostKeyStore::KeyName("gw", 2222), kB, HostKeyState::Known},
      {HostKeyStore::KeyName("gw", 2222), kA, HostKeyState::Changed},
      {HostKeyStore::KeyName("gw", 23), kA, HostKeyState::Unknown},
      {HostKeyStore::KeyName("other", 22), kA, HostKeyState::Unknown},
  };
  HostKeyStore reread(File()); // what one run stored, the next run finds
  for (const Case& c : cases)
    EXPECT_EQ(reread.Check(c.name, c.key), c.expected) << c.name << " " << c.key.Type;
}

TEST_F(HostKeyStoreTest, AddReplacesTheKeyOfThatNameOnlyAndKeepsTheFilePrivate) {
  {
    std::ofstream seed(File());
    // The seed mixes a comment line, LF and CRLF line ends, and a second name that Add must leave
    // alone.
    seed << "# accepted keys\n[gw]:22 ssh-ed25519 OLD\r\n[db]:22 ssh-rsa KEEP\n";
  }
  ::chmod(File().c_str(), 0644);
  HostKeyStore store(File());
  store.Add("[gw]:22", kA);
  EXPECT_EQ(store.Check("[gw]:22", kA), HostKeyState::Known);
  // Only type and blob decide a match: the empty fingerprint and zero bits of this key play no
  // part.
  EXPECT_EQ(store.Check("[db]:22", HostKey{"ssh-rsa", "KEEP", "", 0}), HostKeyState::Known);

  std::ifstream in(File());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("OLD"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No file with a .tmp suffix may be left beside the store once Add returns.
  EXPECT_FALSE(std::filesystem::exists(File() + ".tmp"));
}

// The lines ssh-keyscan prints (a host on port 22 without brackets or port, other ports as
// "[host]:port", comment lines) are keys a host without a window accepts by writing them into
// the file.
TEST_F(HostKeyStoreTest, LinesAsSshKeyscanPrintsThemAreAcceptedKeys) {
  {
    std::ofstream seed(File());
    seed << "# gw:22 SSH-2.0-OpenSSH_9.2\ngw ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIA1\n"
         << "[gw]:2222 ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIB2\n";
  }
  // The bare "gw" line matches "[gw]:22", while "[gw]:222" and "[g]:22" stay Unknown, so the match
  // is on the whole name and not on a prefix.
  HostKeyStore store(File());
  struct Case {
    std::string name;
    HostKey key;
    HostKeyState expected;
  } cases[] = {
      {"[gw]:22", kA, HostKeyState::Known},    {"[gw]:22", kB, HostKeyState::Changed},
      {"[gw]:2222", kB, HostKeyState::Known},  {"[gw]:2222", kA, HostKeyState::Changed},
      {"[gw]:222", kA, HostKeyState::Unknown}, {"[g]:22", kA, HostKeyState::Unknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(store.Check(c.name, c.key), c.expected) << c.name << " " << c.key.Base64;
}
