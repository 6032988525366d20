#include "toolboxes/abouttoolbox.h"

#include "base/release.h"
#include "utils/openbundledasset.h"
#include "widgets/labelbody.h"

namespace abouttoolbox {

AboutToolbox::Launcher& launcher()
{
    static AboutToolbox::Launcher current;
    return current;
}

} // namespace abouttoolbox

AboutToolbox::AboutToolbox(QWidget* parent)
    : ToolBox(parent)
{
    addRow(tr("Version"), new LabelBody(versionText(), this));

    auto* credits = new LabelBody(this);
    credits->setTextFormat(Qt::RichText);
    // The style sheet cannot colour links, and the palette's default blue is all but
    // invisible on the dark panel: the link carries the accent colour itself.
    credits->setText(tr("ExifTool by Phil Harvey<br/>"
                        "FFmpeg<br/>"
                        "MediaInfo by MediaArea.net<br/>"
                        "<a href=\"app://internal\" style=\"color: #CEF53A;\">Third-party Licenses</a>"));
    // The link only opens the installed notices file; its target is never followed.
    credits->setOpenExternalLinks(false);
    connect(credits, &QLabel::linkActivated, this, [](const QString&) {
        const Launcher& custom = abouttoolbox::launcher();
        if (custom)
            custom(QString::fromLatin1(kNoticesFile));
        else
            openBundledAsset(QString::fromLatin1(kNoticesFile));
    });
    addRow(tr("Included Third-Party Tech"), credits);

    auto* rights = new LabelBody(tr("Copyright © Ardentis. All rights reserved. This program is provided to "
                                    "support the examination of video evidence; results should be verified "
                                    "before they are relied upon."),
                                 this);
    rights->setWordWrap(true);
    addRow(tr("Legal Notice"), rights);
}

AboutToolbox::~AboutToolbox() = default;

void AboutToolbox::setLauncher(Launcher launcher)
{
    abouttoolbox::launcher() = std::move(launcher);
}

QString AboutToolbox::versionText()
{
    return QStringLiteral("%1-%2").arg(QLatin1String(release::kVersion), QLatin1String(release::kRevision));
}
