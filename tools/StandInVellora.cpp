// A stand-in for an installed bin/vellora in the updater's tests: records
// the build of the installation it was started from (its marker beside it)
// in the file VELLORA_STANDIN_LOG names, and exits.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <climits>

int main() {
    char self[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 2;
    std::string folder(self, std::size_t(length));
    folder = folder.substr(0, folder.rfind('/'));
    std::ifstream marker(folder + "/../share/vellora/install.json");
    std::stringstream text;
    text << marker.rdbuf();
    const std::string json = text.str();
    const auto key = json.find("\"build\"");
    if (key == std::string::npos) return 3;
    const auto start = json.find_first_of("0123456789", key);
    const auto end = json.find_first_not_of("0123456789", start);
    const char* log = std::getenv("VELLORA_STANDIN_LOG");
    if (!log) return 4;
    std::ofstream(log, std::ios::app) << "started build " << json.substr(start, end - start) << "\n";
    return 0;
}
