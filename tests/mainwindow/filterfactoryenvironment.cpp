// The window's menu and history name filters through the registered factory, as in the
// program: register the real one for the whole test run.
#include "context/holvikfilterfactory.h"

#include <gtest/gtest.h>

namespace {

class FilterFactoryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { FilterFactory::setInstance(&m_factory); }
    void TearDown() override { FilterFactory::setInstance(nullptr); }

private:
    HolvikFilterFactory m_factory;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new FilterFactoryEnvironment);

} // namespace
