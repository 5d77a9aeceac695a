#include "VelloraCloudRecordIntegration/CloudRecordOwnership.h"

#include "VelloraCloudRecordIntegration/CloudRecordFiles.h"
#include "VelloraCloudRecordIntegration/CloudRecordStorageError.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace vellora {

using cloudrecord::couldNotOpen;
using cloudrecord::refuse;

CloudRecordOwnership::CloudRecordOwnership(const QString& directory) {
    const QByteArray path = files::nativePath(directory + QLatin1Char('/') + QLatin1String(lockFileName));
    files::Descriptor fd(::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd.isOpen()) refuse(couldNotOpen);
    CloudRecordFiles::check(fd.get());
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        refuse("This recording is open in another window. Finish it there before recovering it.");
    // The name must still lead to the locked file: a lock on a file that was
    // replaced meanwhile would guard nothing.
    struct stat named {};
    struct stat opened {};
    if (::lstat(path.constData(), &named) != 0 || ::fstat(fd.get(), &opened) != 0 || named.st_ino != opened.st_ino
        || named.st_dev != opened.st_dev)
        refuse(couldNotOpen);
    m_file = std::move(fd);
}

} // namespace vellora
