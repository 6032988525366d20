/*
 * Tests openBundledAsset and bundledAssetPath against a temporary install folder that holds
 * Assets/notes.txt. The fixture routes file URLs to a recorder through QDesktopServices, so an
 * open appears as a recorded URL instead of a launched program, and TearDown removes that handler.
 * The cases cover both path separators; missing, folder, empty and escaping paths; the default
 * folder; and the real notices file beside the built program.
 */
#include "logcapture.h"
#include "utils/openbundledasset.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Takes the desktop's place for file URLs, so the test launches nothing real.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // This must be a slot, because setUrlHandler invokes the handler by the method name "open".
    void open(const QUrl& url) { urls << url; }
};

class OpenBundledAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler is installed before any call under test; gtest runs TearDown before the
        // fixture's members are destroyed, so the handler is removed while recorder still exists.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        ASSERT_TRUE(QDir(installed.path()).mkpath("Assets"));
        QFile notices(installed.filePath("Assets/notes.txt"));
        ASSERT_TRUE(notices.open(QIODevice::WriteOnly));
        notices.write("notes\n");
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    UrlRecorder recorder;
    QTemporaryDir installed;
};

TEST_F(OpenBundledAssetTest, OpensAnInstalledFileWithEitherSeparator)
{
    const QUrl expected = QUrl::fromLocalFile(installed.filePath("Assets/notes.txt"));
    // The backslash form must resolve to the same file as the forward-slash form.
    for (const QString& path : {QStringLiteral("Assets/notes.txt"), QStringLiteral("Assets\\notes.txt")}) {
        recorder.urls.clear();
        EXPECT_TRUE(openBundledAsset(path, installed.path())) << path.toStdString();
        ASSERT_EQ(recorder.urls.size(), 1);
        EXPECT_EQ(recorder.urls.first(), expected);
    }
}

TEST_F(OpenBundledAssetTest, MissingOrOutsideFileReturnsFalseAndStartsNothing)
{
    // The file is created in the temporary folder's parent, outside the install folder; the
    // process id in its name keeps concurrent runs apart.
    QFile outside(installed.filePath("../holvik-outside-" + QString::number(QCoreApplication::applicationPid())));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    const QString outsideName = QFileInfo(outside).fileName();
    // The paths are a missing file, a folder, an empty path, a relative escape, an escape that
    // first enters Assets, and an absolute path outside the folder.
    for (const QString& path : {QStringLiteral("Assets/missing.txt"), QStringLiteral("Assets"), QString(),
                                "../" + outsideName, "Assets/../../" + outsideName, QFileInfo(outside).absoluteFilePath()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(openBundledAsset(path, installed.path()));
    }
    EXPECT_TRUE(recorder.urls.isEmpty());
    // The file lies outside the QTemporaryDir, so it is not removed with that folder and must be
    // removed here.
    outside.remove();
}

TEST_F(OpenBundledAssetTest, DefaultFolderIsTheProgramsOwn)
{
    LogCapture log;
    // With no folder given, the program's own folder is searched; it holds no such file, so the
    // call fails and records nothing.
    EXPECT_FALSE(openBundledAsset(QStringLiteral("Assets/holvik-no-such-file.txt")));
    EXPECT_TRUE(recorder.urls.isEmpty());
    EXPECT_EQ(bundledAssetPath("Assets/x.txt", QCoreApplication::applicationDirPath()),
              QCoreApplication::applicationDirPath() + "/Assets/x.txt");
}

TEST_F(OpenBundledAssetTest, NoticesFileLiesBesideTheProgramAndNamesEachComponent)
{
    // The notices file is looked up beside the built binary whose path the build passes in as a
    // macro, not beside the test's own executable.
    const QString programFolder = QFileInfo(QStringLiteral(HOLVIK_BINARY)).absolutePath();
    QFile notices(programFolder + "/Assets/Holvik-thirdparty.txt");
    ASSERT_TRUE(notices.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(notices.readAll());
    for (const char* component : {"Qt 6", "FFmpeg", "x264", "OpenCV", "Guidelines Support Library", "OpenSSL", "Roboto",
                                  "MediaInfo", "ExifTool", "Licence"})
        EXPECT_TRUE(text.contains(QLatin1String(component))) << component;
    EXPECT_TRUE(openBundledAsset(QStringLiteral("Assets/Holvik-thirdparty.txt"), programFolder));
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls.first().toLocalFile(), QFileInfo(notices).absoluteFilePath());
}

} // namespace

#include "openbundledasset_test.moc"
