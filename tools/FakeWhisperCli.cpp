// A stand-in for the speech helper with the same command line. It does no
// recognition: it checks what it was given (arguments, the sandbox around
// it, the model header, the 16 kHz mono WAV) and writes a transcript derived
// from the audio. Directives in the model file choose a misbehaviour:
//   mode=exit:<n>   exit with status n
//   mode=segv       die of SIGSEGV
//   mode=hang       start a child, then both sleep forever
//   mode=flood      write 2 MiB to the transcript, then sleep forever
//   mode=empty      write only "[BLANK_AUDIO]" lines
//   say=<text>      write this text (no blanks) as the transcript's one line
//   probe-port=<n>  a port on the host's 127.0.0.1 that must not be reachable
// Exit statuses of failed checks: 2 arguments, 3 model, 4 audio, 5 output,
// 40 network interface, 41 loopback reachable, 42 environment, 43 writable
// system folder, 44 host files visible.
#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Works through a fixed chain of stages in main: arguments, model header, sandbox, chosen
// misbehaviour, audio, transcript. The first stage that objects decides the exit status, so a
// later fault stays hidden behind an earlier one. The model's bytes are read once and serve both
// as the header to check and as the text that directive() searches. The modes that exit, crash,
// hang or flood act before the recording is opened, so they need no valid WAV.
extern char** environ;

namespace {

[[noreturn]] void sleepForever() {
    // pause() returns after a handled signal, so the loop is what keeps the process asleep.
    for (;;) pause();
}

// Appends to `out`, so callers pass an empty string. A read interrupted by a signal is retried;
// after any other read error `out` may hold part of the file.
bool readFile(const std::string& path, std::string& out) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

// Searches the raw bytes for the first "key=" and takes what follows up to a blank, newline, NUL
// or the end. With "mode=exit:7" and the key "mode", the value starts 5 bytes after the match and
// is "exit:7". A missing key and an empty value both give an empty string.
std::string directive(const std::string& model, const std::string& key) {
    const std::size_t at = model.find(key + "=");
    if (at == std::string::npos) return {};
    std::size_t end = at + key.size() + 1;
    while (end < model.size() && model[end] != '\n' && model[end] != '\0' && model[end] != ' ') ++end;
    return model.substr(at + key.size() + 1, end - at - key.size() - 1);
}

std::uint32_t le32(const unsigned char* p) {
    // The top byte is widened to unsigned before its shift, because 24 places could overflow a
    // signed int. The bytes 80 3E 00 00 give 0x3E80, which is 16000.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Returns 0, or the status of the first check that fails, which main hands on as its exit status.
int checkSandbox(const std::string& probePort) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* it = list; it; it = it->ifa_next) {
            // One interface name other than "lo" is enough to fail; the list is freed on this way
            // out too.
            if (it->ifa_name && std::strcmp(it->ifa_name, "lo") != 0) {
                freeifaddrs(list);
                return 40;
            }
        }
        freeifaddrs(list);
    }
    if (!probePort.empty()) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s >= 0) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(probePort.c_str())));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // Only a completed connection counts as reachable. A refused one passes, so the probe
            // tells something only while a listener holds that port on the host.
            const int rc = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
            close(s);
            if (rc == 0) return 41;
        }
    }
    char cwd[4096] = {};
    if (!getcwd(cwd, sizeof cwd)) return 42;
    const std::vector<std::string> expected{"PATH=/usr/bin:/bin:/usr/sbin:/sbin", std::string("HOME=") + cwd,
                                            std::string("TMPDIR=") + cwd, "LANG=en_US.UTF-8"};
    std::vector<std::string> actual;
    for (char** e = environ; *e; ++e) actual.emplace_back(*e);
    // Compares order as well as content: one additional, missing or moved variable gives 42. HOME
    // and TMPDIR must both equal the current folder.
    if (actual != expected) return 42;
    for (const char* place : {"/usr/.sandbox-probe", "/.sandbox-probe"}) {
        // O_EXCL makes success mean that this call created the file, so the unlink below cannot
        // remove one that was there before.
        const int probe = open(place, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (probe >= 0) {
            close(probe);
            unlink(place);
            return 43;
        }
    }
    struct stat st {};
    if (stat("/etc/passwd", &st) == 0 || stat("/home", &st) == 0 || stat("/tmp/.X11-unix", &st) == 0
        || stat("/run/user", &st) == 0)
        return 44;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::printf("usage: whisper-cli [options] file0.wav file1.wav ...\n");
        return 0;
    }
    std::string model, file, language, threads, output;
    bool txt = false, noTimestamps = false, noPrints = false, noGpu = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but comes last matches no branch below and ends in status
        // 2.
        const bool hasValue = i + 1 < args.size();
        if (a == "--model" && hasValue)
            model = args[++i];
        else if (a == "--file" && hasValue)
            file = args[++i];
        else if (a == "--language" && hasValue)
            language = args[++i];
        else if (a == "--threads" && hasValue)
            threads = args[++i];
        else if (a == "--output-file" && hasValue)
            output = args[++i];
        else if (a == "--output-txt")
            txt = true;
        else if (a == "--no-timestamps")
            noTimestamps = true;
        else if (a == "--no-prints")
            noPrints = true;
        else if (a == "--no-gpu")
            noGpu = true;
        else
            return 2;
    }
    if (model.empty() || file.empty() || language.empty() || output.empty() || threads != "4" || !txt || !noTimestamps
        || !noPrints || !noGpu)
        return 2;

    std::string modelBytes;
    if (!readFile(model, modelBytes) || modelBytes.size() < 8 || std::memcmp(modelBytes.data(), "lmgg", 4) != 0) return 3;
    // Runs ahead of the mode handling, so a failed sandbox check takes precedence over a requested
    // misbehaviour.
    if (const int failed = checkSandbox(directive(modelBytes, "probe-port"))) return failed;

    const std::string mode = directive(modelBytes, "mode");
    if (mode.rfind("exit:", 0) == 0) return std::atoi(mode.c_str() + 5);
    if (mode == "segv") {
        // An ignored signal stays ignored across exec, so the default action is restored to let
        // the signal kill the process.
        std::signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
        return 1;
    }
    if (mode == "hang") {
        // Parent and child both stay here. Killing the parent alone does not end the child, so the
        // caller has to stop both.
        if (fork() == 0) sleepForever();
        sleepForever();
    }
    // The caller passes the output path without its extension.
    const std::string target = output + ".txt";
    if (mode == "flood") {
        const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return 5;
        const std::string block(65536, 'x');
        // 32 blocks of 65536 bytes make 2097152 bytes. The process then stays alive, so the caller
        // has to end it.
        for (int i = 0; i < 32; ++i) {
            if (write(fd, block.data(), block.size()) < 0) return 5;
        }
        close(fd);
        sleepForever();
    }

    std::string wav;
    if (!readFile(file, wav) || wav.size() < 44) return 4;
    const auto* h = reinterpret_cast<const unsigned char*>(wav.data());
    // The fixed offsets assume the plain 44-byte header: channels at 22, sample rate at 24, bits
    // per sample at 34, samples from 44 on.
    if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0 || le32(h + 24) != 16000
        || (h[22] | (h[23] << 8)) != 1 || (h[34] | (h[35] << 8)) != 16)
        return 4;
    // Two bytes make a sample: a file of 32044 bytes holds 16000 samples, reported as 1.0 seconds.
    const std::size_t samples = (wav.size() - 44) / 2;
    int peak = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        // The cast to 16 bits restores the sign, so FF FF becomes -1. The absolute value is taken
        // as an int, where -32768 has a positive counterpart.
        const auto v = static_cast<std::int16_t>(h[44 + 2 * i] | (h[45 + 2 * i] << 8));
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    char text[512];
    const std::string say = directive(modelBytes, "say");
    // A `say` text wins over mode=empty.
    if (!say.empty()) {
        std::snprintf(text, sizeof text, "%s\n", say.c_str());
    } else if (mode == "empty") {
        std::snprintf(text, sizeof text, "[BLANK_AUDIO]\n [BLANK_AUDIO] \n");
    } else {
        std::snprintf(text, sizeof text, "[BLANK_AUDIO]\n  Heard %.1f seconds in %s  \r\n\npeak %d [BLANK_AUDIO]\n",
                      static_cast<double>(samples) / 16000.0, language.c_str(), peak);
    }
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return 5;
    const std::size_t length = std::strlen(text);
    if (write(fd, text, length) != static_cast<ssize_t>(length)) return 5;
    close(fd);
    return 0;
}
