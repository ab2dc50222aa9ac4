// A real FTP server for tests, as a process of its own: python3 with the package pyftpdlib.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

namespace qmio::test {

class FtpServer {
  public:
    // Serves the files of `folder` to user "anna" with the password "s3cret-word"; null where python3 or its package is
    // missing. Under Wine it is the Linux system's python3.
    static std::unique_ptr<FtpServer> start(const std::filesystem::path& folder);
    ~FtpServer();

    // ftp://anna:password@127.0.0.1:port/path
    std::string url(const std::string& path, const std::string& password = "s3cret-word") const;

    // Ends the server; the commands that clients sent, in order.
    std::vector<std::string> stop();

  private:
    struct Connection;

    FtpServer(const std::filesystem::path& python, const std::filesystem::path& folder);
    std::optional<std::string> read_line();

    std::optional<Process> process_;
    std::unique_ptr<Connection> connection_;
    std::string port_;
};

}  // namespace qmio::test
