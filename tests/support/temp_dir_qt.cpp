// The Qt members of TempDir.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "temp_dir.h"

namespace tarkelo::testing {

// Joined as plain text, so a name with a leading slash stays inside the folder, unlike in File.
QString TempDir::Path(const QString& name) const {
    const QString folder = QString::fromStdString(path_.string());
    return name.isEmpty() ? folder : folder + u'/' + name;
}

void TempDir::Write(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    // ASSERT_TRUE returns from this function only, so the calling test goes on after the failure
    // it records.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    file.write(bytes);
}

QByteArray TempDir::Read(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace tarkelo::testing
