#pragma once

#include "widgets/toolbox.h"

#include <functional>

// The about toolbox: the version, the outside tools the program includes with the link to
// their licences, and the notice of rights.
class AboutToolbox : public ToolBox
{
    Q_OBJECT
public:
    explicit AboutToolbox(QWidget* parent = nullptr);
    ~AboutToolbox() override;

    // The installed notices file the licences link opens.
    static constexpr const char* kNoticesFile = "Assets/Holvik-thirdparty.txt";

    // Opens an installed file with its default application; by default the program's launcher.
    // Tests put in one that records the call, so no desktop application starts.
    using Launcher = std::function<bool(const QString& relativePath)>;
    static void setLauncher(Launcher launcher);

    // "%1-%2" of the application version and the source revision.
    static QString versionText();
};
