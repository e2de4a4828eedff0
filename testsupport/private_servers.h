#ifndef VELMORI_TESTSUPPORT_PRIVATE_SERVERS_H_
#define VELMORI_TESTSUPPORT_PRIVATE_SERVERS_H_

// Servers a test makes for itself, beside the shared test cluster
// (pg_database.h): a PostgreSQL cluster of its own, which it may stop or
// make read-only, and a computer of its own on a network of its own,
// which it may run such a cluster on. A test sends to loopback and to
// such a host only.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velmori::test {

// A cluster of scripts/pg_cluster.sh, stopped and removed when this goes
// (and once the test program ends, however it ends). Starting it throws
// std::runtime_error with the script's words when it fails, and fails a
// test that has not declared it needs the server (test_needs.h).
class PrivateCluster {
 public:
  // `options`: further words for `pg_cluster.sh start`, such as
  // "--netns NS ADDRESS".
  explicit PrivateCluster(const std::string& options = "");
  ~PrivateCluster();
  PrivateCluster(const PrivateCluster&) = delete;
  PrivateCluster& operator=(const PrivateCluster&) = delete;

  // postgresql://postgres@ADDRESS:PORT/postgres
  const std::string& uri() const { return uri_; }
  // "ADDRESS:PORT", as a URI's host list takes it.
  std::string HostPort() const;
  // The password file that lets its superuser in.
  std::filesystem::path PasswordFile() const { return dir_ / "pgpass"; }
  // The server's main process, which takes the connections.
  pid_t Postmaster() const;

 private:
  std::filesystem::path dir_;
  std::string uri_;
};

// PGPASSFILE naming a file of the lines of `files`, for the life of this.
class JoinedPasswordFile {
 public:
  explicit JoinedPasswordFile(const std::vector<std::filesystem::path>& files);
  ~JoinedPasswordFile();
  JoinedPasswordFile(const JoinedPasswordFile&) = delete;
  JoinedPasswordFile& operator=(const JoinedPasswordFile&) = delete;

 private:
  std::filesystem::path file_;
  std::string before_;
  bool was_set_ = false;
};

// A computer of the test's own: a network namespace the test makes, one
// end of a pair of virtual links in it with an address of a small
// private network, the other end here. Removed, links and all, when this
// goes. Making it throws std::runtime_error when a command fails.
class TestHost {
 public:
  // Why no test host can be made here, "" when one can: it takes root
  // and ip (iproute2).
  static std::string Unavailable();

  TestHost();
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  const std::string& netns() const { return netns_; }
  // Its address, on the link to this computer.
  const std::string& address() const { return address_; }

 private:
  std::string netns_;
  std::string address_;
};

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_PRIVATE_SERVERS_H_
