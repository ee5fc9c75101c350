#pragma once

// A private print server for the printing tests: the system's CUPS scheduler started in the
// background on a socket in a temporary folder, with its own configuration, spool and logs, and
// one queue that writes PDF files through the cups-pdf back end into that folder. Nothing of the
// machine's own print setup is used or changed, with one exception: cups-pdf reads the settings
// of a queue only from /etc/cups/cups-pdf-NAME.conf, so one such file, named after the server's
// folder, lives there while the server runs.
//
// The scheduler and the back end run as root; elsewhere Start says why it cannot run.

#include "support/external_tool.h"
#include "support/temporary_folder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvane::test {

class CupsServer {
public:
    static constexpr const char *Queue = "Corvane_PDF"; // mixed case: printers are chosen ignoring it

    // A running server, or nothing with the reason in `whyNot`.
    static std::unique_ptr<CupsServer> Start(std::string &whyNot)
    {
        namespace fs = std::filesystem;
        if (::geteuid() != 0) {
            whyNot = "the print server and its PDF back end must run as root";
            return nullptr;
        }
        for (const char *tool : {"cupsd", "lpadmin", "lpstat", "gs"}) {
            if (!HasTool(tool)) {
                whyNot = std::string(tool) + " is not installed (packages cups, ghostscript)";
                return nullptr;
            }
        }
        if (!fs::exists(Backend) || !fs::exists(Ppd)) {
            whyNot = "the cups-pdf back end is not installed (package printer-driver-cups-pdf)";
            return nullptr;
        }
        const struct group *lp = ::getgrnam("lp");
        if (!lp) {
            whyNot = "there is no group lp for the print filters";
            return nullptr;
        }

        std::unique_ptr<CupsServer> server(new CupsServer);
        const fs::path &dir = server->m_folder.Path();
        // The filters run as lp and must reach the spool and temporary folders inside.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        for (const char *sub : {"root", "spool", "state", "cache", "tmp", "log", "out", "pdfspool"})
            fs::create_directory(dir / sub);
        ::chown((dir / "tmp").c_str(), 0, lp->gr_gid);
        ::chmod((dir / "tmp").c_str(), 01770);

        std::ofstream(dir / "root/cups-files.conf")
            << "ServerRoot " << (dir / "root").string() << "\nRequestRoot " << (dir / "spool").string()
            << "\nStateDir " << (dir / "state").string() << "\nCacheDir " << (dir / "cache").string()
            << "\nTempDir " << (dir / "tmp").string() << "\nErrorLog " << (dir / "log/error_log").string()
            << "\nAccessLog " << (dir / "log/access_log").string() << "\nPageLog " << (dir / "log/page_log").string()
            << "\nPrintcap " << (dir / "printcap").string() << "\nFileDevice No\nSystemGroup root\nUser lp\nGroup lp\n";
        std::ofstream(dir / "root/cupsd.conf")
            << "Listen " << server->Socket() << "\nLogLevel info\nBrowsing No\nWebInterface No\n"
            << "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";

        // The queue's instance name, from the folder's unique suffix.
        std::string suffix = dir.filename().string();
        suffix.erase(0, suffix.rfind('-') + 1);
        for (char &c : suffix)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = 'x';
        server->m_instance = "corvanetest" + suffix;
        server->m_instanceConf = fs::path("/etc/cups") / ("cups-pdf-" + server->m_instance + ".conf");
        std::ofstream(server->m_instanceConf)
            << "Out " << (dir / "out").string() << "\nAnonDirName " << (dir / "out").string() << "\nSpool "
            << (dir / "pdfspool").string() << "\nGSTmp " << (dir / "tmp").string() << "\nLog "
            << (dir / "log").string() << "\nUserPrefix\nLogType 3\n";

        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::string out = (dir / "log/cupsd.out").string();
            std::freopen(out.c_str(), "w", stdout);
            std::freopen(out.c_str(), "a", stderr);
            const std::string conf = (dir / "root/cupsd.conf").string();
            const std::string files = (dir / "root/cups-files.conf").string();
            ::execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        if (pid < 0) {
            whyNot = "the print server could not be started";
            return nullptr;
        }
        server->m_pid = pid;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!RunTool("lpstat -h " + Quoted(server->Socket()) + " -r | grep -q 'is running'")) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid || std::chrono::steady_clock::now() > deadline) {
                server->m_pid = -1;
                std::ifstream log(dir / "log/cupsd.out");
                std::string line, last;
                while (std::getline(log, line))
                    last = line.empty() ? last : line;
                whyNot = "the print server did not start: " + last;
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const std::string host = " -h " + Quoted(server->Socket());
        if (!RunTool("lpadmin" + host + " -p " + Queue + " -E -v cups-pdf:/" + server->m_instance + " -P " +
                     Quoted(Ppd) + " -o printer-error-policy=abort-job") ||
            !RunTool("lpadmin" + host + " -d " + Queue)) {
            whyNot = "the PDF queue could not be added";
            return nullptr;
        }
        return server;
    }

    ~CupsServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        std::error_code ec;
        if (!m_instanceConf.empty())
            std::filesystem::remove(m_instanceConf, ec);
    }

    // For CUPS_SERVER and the "-h" option of the print commands.
    std::string Socket() const { return (m_folder.Path() / "cups.sock").string(); }
    std::filesystem::path Logs() const { return m_folder.Path() / "log"; }

    // Waits until the server has no unfinished job and at least `count` PDF files were written,
    // and returns the PDF files in the order they were made.
    std::vector<std::filesystem::path> WaitForPdfs(size_t count, std::chrono::seconds timeout = std::chrono::seconds(120))
    {
        namespace fs = std::filesystem;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::vector<fs::path> pdfs;
        for (;;) {
            pdfs.clear();
            for (const auto &entry : fs::directory_iterator(m_folder.Path() / "out"))
                if (entry.path().extension() == ".pdf")
                    pdfs.push_back(entry.path());
            const std::optional<std::string> pending = RunTool("lpstat -h " + Quoted(Socket()) + " -o");
            const bool idle = pending && pending->empty();
            if ((idle && pdfs.size() >= count) || std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::sort(pdfs.begin(), pdfs.end(), [](const fs::path &a, const fs::path &b) {
            return fs::last_write_time(a) < fs::last_write_time(b);
        });
        return pdfs;
    }

private:
    static constexpr const char *Backend = "/usr/lib/cups/backend/cups-pdf";
    static constexpr const char *Ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

    CupsServer() = default;

    TemporaryFolder m_folder;
    pid_t m_pid = -1;
    std::string m_instance;
    std::filesystem::path m_instanceConf;
};

} // namespace corvane::test
