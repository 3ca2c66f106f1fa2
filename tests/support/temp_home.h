#pragma once
// A fresh program home for one test: KELDA_HOME points at a temporary folder that is removed
// afterwards, so no test sees another's files.
#include <QString>
#include <QTemporaryDir>

namespace kelda::test {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return dir_.filePath(relative); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

} // namespace kelda::test
