// The combo boxes and check boxes find their icons under "icons:", as in the program.
#include <QDir>

#include <gtest/gtest.h>

namespace iconsenvironment {

class IconsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { QDir::setSearchPaths(QStringLiteral("icons"), {QStringLiteral(":/theme-icons")}); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new IconsEnvironment);

} // namespace iconsenvironment
