#ifndef VELMORI_TESTS_OPCUA_TEST_SERVER_H_
#define VELMORI_TESTS_OPCUA_TEST_SERVER_H_

// A real OPC UA server for the tests, built with node-opcua
// (tests/opcua_server/server.js): installed into the build folder on
// first use, started on a free loopback port, stopped when the object
// goes. A server that cannot be installed or started throws, so the test
// fails: it is never skipped.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace velmori::test {

class OpcUaTestServer {
 public:
  OpcUaTestServer();
  ~OpcUaTestServer();
  OpcUaTestServer(const OpcUaTestServer&) = delete;
  OpcUaTestServer& operator=(const OpcUaTestServer&) = delete;

  uint16_t port() const { return port_; }
  std::string url() const { return "opc.tcp://127.0.0.1:" + std::to_string(port_); }

 private:
  void Stop();

  std::filesystem::path folder_;  // the server's certificates and its error output
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace velmori::test

#endif  // VELMORI_TESTS_OPCUA_TEST_SERVER_H_
