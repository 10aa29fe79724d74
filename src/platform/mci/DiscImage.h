#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <utility>

// A copy of a sheet in a private folder, with its data files linked in under
// plain names. libcdio's CUE driver always opens "<cue name>.bin" whatever
// the sheet's FILE line says, and its TOC driver looks for data files in the
// working directory; in the private folder both find the right files, and
// no name with spaces, quotes or other letters ever reaches libcdio.
//
// The folder goes with the object, and at the latest when the process ends
// through exit() (as when the display goes away), whatever still holds it.
class StagedImage {
public:
    ~StagedImage();
    StagedImage(const StagedImage&) = delete;
    StagedImage& operator=(const StagedImage&) = delete;

    QString sheetPath() const { return m_sheetPath; }
    QString path() const;

    // Read and check the sheet, resolve its data files and stage them. Throw
    // EMCIDeviceError with a readable reason.
    static std::unique_ptr<StagedImage> forCue(const QString& cuePath);
    static std::unique_ptr<StagedImage> forToc(const QString& tocPath);

private:
    explicit StagedImage(QByteArray folder) : m_folder(std::move(folder)) {}
    QString filePath(const QString& name) const;
    // A new staging folder, with the file that names this process its owner.
    static std::unique_ptr<StagedImage> create();
    QByteArray link(const QByteArray& target, const QString& name);
    void writeFile(const QString& name, const QByteArray& text);
    void writeSheet(const QString& name, const QByteArray& text);

    QByteArray m_folder;
    QString m_sheetPath;
};
