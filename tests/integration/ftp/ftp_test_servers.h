#pragma once
// Real FTP servers for the integration tests, started as children of the test on 127.0.0.1 and
// killed when the object goes: pyftpdlib (user "user", password "secret", files in Root) and a
// stock vsftpd (anonymous, writable folder "/pub" = Root). Start* gives nothing when the server
// cannot run here (then the test skips).

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace ftptest {

class TestFtpServer {
 public:
  enum class Kind { kPyftpdlib, kVsftpd };

  // With `cert` and `key` (PEM files) the server demands explicit TLS for the login and the
  // data; vsftpd also requires data connections to resume the control connection's session.
  static std::unique_ptr<TestFtpServer> Start(Kind kind, const std::string& cert = {},
                                              const std::string& key = {});
  ~TestFtpServer();
  TestFtpServer(const TestFtpServer&) = delete;
  TestFtpServer& operator=(const TestFtpServer&) = delete;

  [[nodiscard]] Kind ServerKind() const { return kind_; }
  [[nodiscard]] std::uint16_t Port() const { return port_; }
  [[nodiscard]] const std::string& User() const { return user_; }
  [[nodiscard]] const std::string& Password() const { return password_; }
  // The folder to log in to, and where its files lie on disk.
  [[nodiscard]] const std::string& Dir() const { return dir_; }
  [[nodiscard]] const std::string& Root() const { return root_; }
  // "ftp://user:password@127.0.0.1:port" + Dir() ("ftps://" and `host` for TLS tests).
  [[nodiscard]] std::string Url(const std::string& scheme = "ftp",
                                const std::string& host = "127.0.0.1") const;
  // Ends the server process now (the client sees its connection go).
  void Kill();

 private:
  TestFtpServer() = default;

  Kind kind_ = Kind::kPyftpdlib;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::string user_;
  std::string password_;
  std::string dir_;
  std::string base_;  // temporary folder holding everything
  std::string root_;
};

// A temporary folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// One run of the built stayline-ftp: its exit code and what it printed (stdout and stderr).
struct ProgramRun {
  int Code = -1;
  std::string Out;
};
// `args` are passed through the shell as they stand; the program's home is `home`. `prefix`
// goes before the program in the shell command (more environment, or a wrapper such as time).
[[nodiscard]] ProgramRun RunStaylineFtp(const std::string& args, const std::string& home,
                                        const std::string& prefix = {});

// Writes `size` pseudo-random bytes (seeded) to `path`, streaming.
void WriteRandomFile(const std::string& path, std::uint64_t size, unsigned seed);
[[nodiscard]] bool SameFiles(const std::string& a, const std::string& b);
[[nodiscard]] std::uint64_t FileSizeOf(const std::string& path);

}  // namespace ftptest
