#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace bench {

// The kB figure of one "Name:   1234 kB" line of a /proc file, or -1.
inline long long procKiB(const char* path, const QByteArray& name) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(name)) return line.mid(name.size()).trimmed().split(' ').constFirst().toLongLong();
    return -1;
}

// This process's resident memory in MB (0 when it cannot be read).
inline double residentMegabytes() {
    const long long kiB = procKiB("/proc/self/status", "VmRSS:");
    return kiB < 0 ? 0 : static_cast<double>(kiB) / 1024;
}

} // namespace bench
