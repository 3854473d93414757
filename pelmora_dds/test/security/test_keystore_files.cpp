// The files of a keystore and its enclaves, checked with the openssl command
// (an implementation independent of the code that wrote them): chains,
// names, key type, signatures, layout, and the requests that are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "security/credentials.hpp"
#include "security/keystore.hpp"
#include "security_test_support.hpp"

namespace
{

namespace fs = std::filesystem;
using pelmora_dds::security::create_enclave;
using pelmora_dds::security::create_keystore;
using pelmora_dds::security::EnclaveRequest;
using pelmora_dds::security::KeystoreError;
using pelmora_tests::read_text;
using pelmora_tests::run_command;
using pelmora_tests::without_cr;

EnclaveRequest request(
  const std::string & name, std::vector<std::string> publish = {},
  std::vector<std::string> subscribe = {}, uint32_t domain = 0)
{
  return EnclaveRequest{name, domain, std::move(publish), std::move(subscribe)};
}

// One keystore with a talker, a listener and the root enclave, and a second
// keystore with its own authority, shared by the tests of the suite.
class KeystoreFiles : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    scratch_ = new pelmora_tests::ScratchFolder();
    create_keystore(keystore(), 7);
    create_enclave(keystore(), request("/robot/talker", {"features", "/camera/*"}, {}, 7));
    create_enclave(keystore(), request("/robot/listener", {}, {"/features"}, 7));
    create_enclave(keystore(), request("/"));
    create_keystore(foreign(), 7);
    create_enclave(foreign(), request("/robot/talker", {"features"}, {}, 7));
  }
  static void TearDownTestSuite() {delete scratch_;}

  static fs::path keystore() {return scratch_->path() / "keystore";}
  static fs::path foreign() {return scratch_->path() / "foreign";}
  static fs::path talker() {return keystore() / "enclaves/robot/talker";}
  static fs::path listener() {return keystore() / "enclaves/robot/listener";}

  // The content of an S/MIME file whose signature verifies against `ca`;
  // empty when it does not verify.
  static std::string verified_content(const fs::path & signed_file, const fs::path & ca)
  {
    const auto result = run_command(
      {"openssl", "smime", "-verify", "-text", "-in", signed_file, "-CAfile", ca, "-out", "/dev/stdout"});
    return result.status == 0 ? without_cr(result.output) : "";
  }

  static pelmora_tests::ScratchFolder * scratch_;
};
pelmora_tests::ScratchFolder * KeystoreFiles::scratch_ = nullptr;

TEST_F(KeystoreFiles, EnclaveCertificatesChainToTheirOwnKeystoreOnly)
{
  const std::string ca = keystore() / "public/identity_ca.cert.pem";
  EXPECT_EQ(run_command({"openssl", "verify", "-CAfile", ca, talker() / "cert.pem"}).status, 0);
  EXPECT_EQ(run_command({"openssl", "verify", "-CAfile", ca, keystore() / "enclaves/cert.pem"}).status, 0);
  const auto other = run_command(
    {"openssl", "verify", "-CAfile", ca, foreign() / "enclaves/robot/talker/cert.pem"});
  EXPECT_NE(other.status, 0) << other.output;
}

TEST_F(KeystoreFiles, CertificateNamesTheEnclaveAndHoldsItsOwnP256Key)
{
  const auto subject = run_command(
    {"openssl", "x509", "-noout", "-subject", "-nameopt", "RFC2253", "-in", talker() / "cert.pem"});
  EXPECT_EQ(subject.output, "subject=CN=/robot/talker\n");
  // Unencrypted PKCS#8, the form PKI-DH reads without a password.
  EXPECT_EQ(read_text(talker() / "key.pem").rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
  const auto key = run_command({"openssl", "pkey", "-noout", "-text", "-in", talker() / "key.pem"});
  EXPECT_NE(key.output.find("ASN1 OID: prime256v1"), std::string::npos) << key.output;
  const auto from_key = run_command({"openssl", "pkey", "-pubout", "-in", talker() / "key.pem"});
  const auto from_cert = run_command({"openssl", "x509", "-noout", "-pubkey", "-in", talker() / "cert.pem"});
  EXPECT_EQ(from_key.output, from_cert.output);
  EXPECT_NE(from_key.output, run_command(
      {"openssl", "pkey", "-pubout", "-in", listener() / "key.pem"}).output);
}

TEST_F(KeystoreFiles, AuthorityMaySignCertificatesAndDocumentsButEnclavesMayNot)
{
  const auto ca = run_command(
    {"openssl", "x509", "-noout", "-ext", "basicConstraints,keyUsage", "-in", keystore() / "public/ca.cert.pem"});
  EXPECT_NE(ca.output.find("CA:TRUE, pathlen:1"), std::string::npos) << ca.output;
  EXPECT_NE(ca.output.find("Digital Signature, Certificate Sign"), std::string::npos) << ca.output;
  const auto enclave = run_command(
    {"openssl", "x509", "-noout", "-ext", "basicConstraints", "-in", talker() / "cert.pem"});
  EXPECT_NE(enclave.output.find("CA:FALSE"), std::string::npos) << enclave.output;
}

TEST_F(KeystoreFiles, SignedDocumentsVerifyAgainstThePermissionsAuthorityAndCarryTheXml)
{
  const fs::path ca = keystore() / "public/permissions_ca.cert.pem";
  EXPECT_EQ(verified_content(keystore() / "enclaves/governance.p7s", ca),
    read_text(keystore() / "enclaves/governance.xml"));
  EXPECT_EQ(verified_content(talker() / "permissions.p7s", ca), read_text(talker() / "permissions.xml"));
  // Through the enclave's own links, as a participant opens them.
  EXPECT_EQ(verified_content(listener() / "governance.p7s", listener() / "permissions_ca.cert.pem"),
    read_text(keystore() / "enclaves/governance.xml"));
  EXPECT_EQ(verified_content(talker() / "permissions.p7s", foreign() / "public/permissions_ca.cert.pem"), "");
}

TEST_F(KeystoreFiles, AlteredPermissionsNoLongerVerify)
{
  std::string text = read_text(listener() / "permissions.p7s");
  const size_t subscribe = text.find("<subscribe>");
  ASSERT_NE(subscribe, std::string::npos);
  text.replace(subscribe, 11, "<publish>  ");
  const fs::path altered = scratch_->path() / "altered.p7s";
  std::ofstream(altered, std::ios::binary) << text;
  EXPECT_EQ(verified_content(altered, keystore() / "public/permissions_ca.cert.pem"), "");
}

TEST_F(KeystoreFiles, GovernanceEncryptsEverythingAndAdmitsOnlyAuthenticatedPeers)
{
  const std::string governance = read_text(keystore() / "enclaves/governance.xml");
  for (const char * rule : {
      "<id>7</id>",
      "<allow_unauthenticated_participants>false</allow_unauthenticated_participants>",
      "<enable_join_access_control>true</enable_join_access_control>",
      "<discovery_protection_kind>ENCRYPT</discovery_protection_kind>",
      "<liveliness_protection_kind>ENCRYPT</liveliness_protection_kind>",
      "<enable_read_access_control>true</enable_read_access_control>",
      "<enable_write_access_control>true</enable_write_access_control>",
      "<metadata_protection_kind>ENCRYPT</metadata_protection_kind>",
      "<data_protection_kind>ENCRYPT</data_protection_kind>"})
  {
    EXPECT_NE(governance.find(rule), std::string::npos) << rule;
  }
}

TEST_F(KeystoreFiles, PermissionsGrantTheMappedTopicsInTheirDirectionOnly)
{
  const std::string talks = read_text(talker() / "permissions.xml");
  EXPECT_NE(talks.find("<subject_name>CN=/robot/talker</subject_name>"), std::string::npos);
  EXPECT_NE(talks.find("<publish>\n          <topics>\n            <topic>rt/features</topic>\n"
    "            <topic>rt/camera/*</topic>\n"), std::string::npos) << talks;
  EXPECT_EQ(talks.find("<subscribe>\n          <topics>\n            <topic>rt/"), std::string::npos);
  EXPECT_NE(talks.find("<default>DENY</default>"), std::string::npos);

  const std::string listens = read_text(listener() / "permissions.xml");
  EXPECT_NE(listens.find("<subscribe>\n          <topics>\n            <topic>rt/features</topic>\n"),
    std::string::npos) << listens;
  EXPECT_EQ(listens.find("<topic>rt/features</topic>"), listens.rfind("<topic>rt/features</topic>"));

  // No topic given: everything, as ROS 2 grants an enclave without policy.
  const std::string root = read_text(keystore() / "enclaves/permissions.xml");
  EXPECT_NE(root.find("<topic>rt/*</topic>\n            <topic>rq/*Request</topic>\n"
    "            <topic>rr/*Reply</topic>"), std::string::npos) << root;
}

// The validity of the permissions is the certificate's, read back in UTC.
TEST_F(KeystoreFiles, PermissionsValidityEqualsTheCertificateValidity)
{
  const auto dates = run_command(
    {"openssl", "x509", "-noout", "-startdate", "-enddate", "-dateopt", "iso_8601", "-in", talker() / "cert.pem"});
  const std::string permissions = read_text(talker() / "permissions.xml");
  auto iso = [](const std::string & text, const std::string & key) {
      const size_t at = text.find(key);
      return at == std::string::npos ? std::string() : text.substr(at + key.size(), 19);
    };
  std::string start = iso(dates.output, "notBefore=");
  std::string end = iso(dates.output, "notAfter=");
  ASSERT_EQ(start.size(), 19u) << dates.output;
  start[10] = 'T';
  end[10] = 'T';
  EXPECT_EQ(iso(permissions, "<not_before>"), start);
  EXPECT_EQ(iso(permissions, "<not_after>"), end);
}

TEST_F(KeystoreFiles, PrivateFilesAreTheOwnersAndLinksAreRelative)
{
  auto mode = [](const fs::path & p) {
      struct stat st{};
      EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
      return st.st_mode & 07777;
    };
  EXPECT_EQ(mode(keystore() / "private"), 0700u);
  EXPECT_EQ(mode(keystore() / "private/ca.key.pem"), 0600u);
  EXPECT_EQ(mode(talker() / "key.pem"), 0600u);
  EXPECT_EQ(mode(talker() / "cert.pem"), 0644u);
  for (const char * link : {"identity_ca.cert.pem", "permissions_ca.cert.pem", "governance.p7s"}) {
    ASSERT_TRUE(fs::is_symlink(talker() / link)) << link;
    EXPECT_TRUE(fs::read_symlink(talker() / link).is_relative()) << link;
  }
  // The root enclave's folder holds the governance itself, not a link to it.
  EXPECT_FALSE(fs::is_symlink(keystore() / "enclaves/governance.p7s"));
}

TEST(KeystoreCopies, AMovedKeystoreStillHoldsEveryEnclaveFile)
{
  pelmora_tests::ScratchFolder scratch;
  create_keystore(scratch.path() / "before", 0);
  create_enclave(scratch.path() / "before", request("/a/b/c"));
  fs::rename(scratch.path() / "before", scratch.path() / "after");
  for (const char * file : pelmora_dds::security::kEnclaveFiles) {
    EXPECT_TRUE(fs::is_regular_file(scratch.path() / "after/enclaves/a/b/c" / file)) << file;
  }
}

TEST(KeystoreRefusals, ASecondKeystoreInTheSameFolderLeavesTheFirstIntact)
{
  pelmora_tests::ScratchFolder scratch;
  create_keystore(scratch.path(), 0);
  const std::string key = read_text(scratch.path() / "private/ca.key.pem");
  EXPECT_THROW(create_keystore(scratch.path(), 0), KeystoreError);
  EXPECT_EQ(read_text(scratch.path() / "private/ca.key.pem"), key);
}

TEST(KeystoreRefusals, EnclaveOutsideAKeystoreNamesTheMissingFiles)
{
  pelmora_tests::ScratchFolder scratch;
  try {
    create_enclave(scratch.path(), request("/talker"));
    FAIL() << "an enclave was made without a keystore";
  } catch (const KeystoreError & e) {
    EXPECT_NE(std::string(e.what()).find("private/permissions_ca.key.pem"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("enclaves/governance.p7s"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(scratch.path() / "enclaves"));
}

TEST(KeystoreRefusals, BadEnclaveAndTopicNamesMakeNoFiles)
{
  pelmora_tests::ScratchFolder scratch;
  create_keystore(scratch.path(), 0);
  for (const char * name : {"", "talker", "/a//b", "/a/", "/1a", "/a b", "/a/../b", "/a-b", "/a/*"}) {
    EXPECT_THROW(create_enclave(scratch.path(), request(name)), KeystoreError) << name;
  }
  for (const char * topic : {"", "/", "a//b", "1a", "a b", "a/", "rt/a\"b", "a<b"}) {
    EXPECT_THROW(create_enclave(scratch.path(), request("/ok", {topic})), KeystoreError) << topic;
  }
  EXPECT_FALSE(fs::exists(scratch.path() / "enclaves/ok"));
  EXPECT_FALSE(fs::exists(scratch.path() / "enclaves/a"));
}

TEST(KeystoreRenewal, RenewedEnclaveHasANewKeyAndNewPermissions)
{
  pelmora_tests::ScratchFolder scratch;
  create_keystore(scratch.path(), 0);
  create_enclave(scratch.path(), request("/node", {"a"}));
  const std::string key = read_text(scratch.path() / "enclaves/node/key.pem");
  create_enclave(scratch.path(), request("/node", {}, {"b"}));
  EXPECT_NE(read_text(scratch.path() / "enclaves/node/key.pem"), key);
  const std::string permissions = read_text(scratch.path() / "enclaves/node/permissions.xml");
  EXPECT_EQ(permissions.find("rt/a"), std::string::npos);
  EXPECT_NE(permissions.find("rt/b"), std::string::npos);
  // No temporary file is left beside the replaced ones.
  for (const auto & entry : fs::directory_iterator(scratch.path() / "enclaves/node")) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

}  // namespace
