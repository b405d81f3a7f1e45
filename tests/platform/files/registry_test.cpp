// Built with -fexec-charset=GB18030: the Chinese literals below are GBK bytes.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "env_scope.h"
#include "platform/files/files.h"

namespace {

using registry::Root;

// The data root is a fresh directory that does not exist yet.
class RegistryTest : public ::testing::Test {
 protected:
  // KORVANE_DATA points at a subdirectory that does not exist yet, so the first write has to
  // create it; env_ puts the old value back when the fixture is destroyed.
  void SetUp() override {
    char tmpl[] = "/tmp/korvane-registry-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    env_.Set("KORVANE_DATA", dir_ + "/data");
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
  EnvScope env_;
};

TEST_F(RegistryTest, ValuesLiveInTheStoreUnderTheDataRoot) {
  // The store is a single registry.ini directly under the data root.
  EXPECT_EQ(registry::StorePath(), dir_ + "/data/registry.ini");
  EXPECT_EQ(registry::ReadString(Root::CurrentUser, "Software\\Korvane", "LastBook"), "");

  ASSERT_TRUE(registry::WriteString(Root::CurrentUser, "Software\\Korvane", "LastBook", "三体"));
  // The store is INI text: a section named by the full root name and key path, with value lines
  // ended by CRLF and the GBK value bytes kept as they are.
  EXPECT_EQ(files::ReadAll(registry::StorePath()), "[HKEY_CURRENT_USER\\Software\\Korvane]\r\nLastBook=三体\r\n");
  EXPECT_EQ(registry::ReadString(Root::CurrentUser, "Software\\Korvane", "LastBook"), "三体");
  // Key and value names ignore ASCII case, as in the registry.
  EXPECT_EQ(registry::ReadString(Root::CurrentUser, "SOFTWARE\\korvane", "lastbook"), "三体");
}

// Each write differs from another in only the root, the key or the value name, so any mix-up
// between them shows as a wrong value below.
TEST_F(RegistryTest, RootsKeysAndValuesStaySeparate) {
  ASSERT_TRUE(registry::WriteString(Root::CurrentUser, "Software\\Korvane", "A", "user a"));
  ASSERT_TRUE(registry::WriteString(Root::LocalMachine, "Software\\Korvane", "A", "machine a"));
  ASSERT_TRUE(registry::WriteString(Root::CurrentUser, "Software\\Korvane", "B", "user b"));
  ASSERT_TRUE(registry::WriteString(Root::CurrentUser, "Software\\Other", "A", "other a"));
  // An empty value name is a value of its own, kept apart from A and B.
  ASSERT_TRUE(registry::WriteString(Root::CurrentUser, "Software\\Korvane", "", "default"));
  ASSERT_TRUE(registry::WriteString(Root::CurrentUser, "Software\\Korvane", "A", "user a2"));

  EXPECT_EQ(registry::ReadString(Root::CurrentUser, "Software\\Korvane", "A"), "user a2");
  EXPECT_EQ(registry::ReadString(Root::LocalMachine, "Software\\Korvane", "A"), "machine a");
  EXPECT_EQ(registry::ReadString(Root::CurrentUser, "Software\\Korvane", "B"), "user b");
  EXPECT_EQ(registry::ReadString(Root::CurrentUser, "Software\\Other", "A"), "other a");
  EXPECT_EQ(registry::ReadString(Root::CurrentUser, "Software\\Korvane", ""), "default");
  // B exists only under CurrentUser, so reading it under LocalMachine gives an empty string.
  EXPECT_EQ(registry::ReadString(Root::LocalMachine, "Software\\Korvane", "B"), "");
}

}  // namespace
